package ru.korvel.io;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.util.Arrays;
import java.util.Objects;

/** The content of a local file, read whole when the stream is made. */
public class TokenFileInputStream extends ByteArrayInputStream {
  static {
    System.loadLibrary("brisel");
  }

  /**
   * Reads a file.
   *
   * @param path the file's path
   * @throws IOException when it cannot be read
   */
  public TokenFileInputStream(String path) throws IOException {
    super(new byte[0]);
    buf = tokenFileRead(Objects.requireNonNull(path));
    if (buf == null) {
      throw new IOException("cannot read " + path);
    }
    count = buf.length;
  }

  /** Wipes the content, which may be a key; the stream is then at its end. */
  @Override
  public synchronized void close() {
    Arrays.fill(buf, (byte) 0);
    pos = count;
    mark = count;
  }

  native byte[] tokenFileRead(String path);
}
