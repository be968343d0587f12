package ru.korvel.io;

import java.io.IOException;
import java.io.OutputStream;
import java.util.Arrays;
import java.util.Objects;

/**
 * Collects the new content of a local file and writes it whole on {@link #close}, making missing parent
 * directories. The content may be a key, so the stream wipes every copy that it makes.
 */
public class TokenFileOutputStream extends OutputStream {
  static {
    System.loadLibrary("brisel");
  }

  private final String path;
  private final boolean ownerOnly;
  private byte[] content = new byte[0];
  private int count;
  private boolean closed;

  /**
   * Begins a file with the usual permissions.
   *
   * @param path the file's path
   */
  public TokenFileOutputStream(String path) {
    this(path, false);
  }

  /**
   * Begins a file.
   *
   * @param path the file's path
   * @param ownerOnly whether the file gets mode 0600 before anything is written to it
   */
  public TokenFileOutputStream(String path, boolean ownerOnly) {
    this.path = Objects.requireNonNull(path);
    this.ownerOnly = ownerOnly;
  }

  @Override
  public synchronized void write(int value) throws IOException {
    makeRoom(1);
    content[count++] = (byte) value;
  }

  @Override
  public synchronized void write(byte[] bytes, int offset, int length) throws IOException {
    // Checked first: the room for a length beyond the array would be taken before the copy refused it.
    if (offset < 0 || length < 0 || length > bytes.length - offset) {
      throw new IndexOutOfBoundsException("piece " + offset + "+" + length + " of " + bytes.length);
    }
    makeRoom(length);
    System.arraycopy(bytes, offset, content, count, length);
    count += length;
  }

  /**
   * Writes the file.
   *
   * @throws IOException when it cannot be written
   */
  @Override
  public synchronized void close() throws IOException {
    if (closed) {
      return;
    }
    closed = true;
    resize(count);
    int written = ownerOnly ? tokenPrivateFileWrite(path, content) : tokenFileWrite(path, content);
    resize(0);
    // A failure also returns 0, so an empty file has to be looked at.
    if (written != count || (count == 0 && new TokenFile(path.replace('\\', '/')).length() != 0)) {
      throw new IOException("cannot write " + path);
    }
  }

  private void makeRoom(int length) throws IOException {
    if (closed) {
      throw new IOException("stream closed: " + path);
    }
    if (length > content.length - count) {
      resize(Math.max(Math.addExact(count, length), 2 * content.length));
    }
  }

  private void resize(int size) {
    byte[] old = content;
    content = Arrays.copyOf(old, size);
    Arrays.fill(old, (byte) 0);
  }

  native int tokenFileWrite(String path, byte[] data);

  native int tokenPrivateFileWrite(String path, byte[] data);
}
