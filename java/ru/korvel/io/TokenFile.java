package ru.korvel.io;

import java.util.Objects;

/** A local file or directory, or an object on a token. */
public class TokenFile {
  static {
    System.loadLibrary("brisel");
  }

  private final String path;

  /**
   * Names a file, which need not exist.
   *
   * @param path a local path or a token path
   */
  public TokenFile(String path) {
    this.path = Objects.requireNonNull(path);
  }

  /**
   * Gives the path.
   *
   * @return the path as it was written
   */
  public String getPath() {
    return path;
  }

  /**
   * Looks for the file, or asks the token for the object.
   *
   * @return whether it is there
   */
  public boolean exists() {
    return tokenFileExists(path);
  }

  /**
   * Tests the kind of a local file, following links.
   *
   * @return whether it is a regular file
   */
  public boolean isFile() {
    return tokenIsFile(path);
  }

  /**
   * Tests the kind of a local file, following links.
   *
   * @return whether it is a directory
   */
  public boolean isDirectory() {
    return tokenIsDirectory(path);
  }

  /**
   * Measures a local file.
   *
   * @return its size in bytes, or -1 when it cannot be examined or holds 2 GiB or more
   */
  public long length() {
    return tokenFileLength(path);
  }

  /**
   * Lists a local directory. In a name that is not UTF-8, each stray byte becomes U+FFFD.
   *
   * @return the names in no set order, or null when there are none or the directory cannot be read
   */
  public String[] list() {
    return tokenFileList(path);
  }

  /**
   * Makes a local directory and its missing parents, all for the owner alone.
   *
   * @return whether the directory is there now
   */
  public boolean mkdir() {
    return tokenMkdir(path);
  }

  /**
   * Removes an empty directory, or overwrites a file with zeros and then removes it. On a token it destroys
   * the key pair with that id or, when there is none, the certificate; that needs an earlier login.
   *
   * @return whether it is gone; true also when it was never there
   */
  public boolean delete() {
    return tokenFileDelete(path);
  }

  /**
   * Looks for the token that the path names.
   *
   * @return whether it can be reached; false for a local path
   */
  public boolean isInserted() {
    return tokenIsInserted(path);
  }

  /**
   * Ends the login to the token that the path names.
   *
   * @return whether that succeeded; true for a local path
   */
  public boolean logout() {
    return tokenLogout(path);
  }

  @Override
  public String toString() {
    return path;
  }

  native boolean tokenFileExists(String path);

  native boolean tokenIsFile(String path);

  native boolean tokenIsDirectory(String path);

  native long tokenFileLength(String path);

  native String[] tokenFileList(String path);

  native boolean tokenMkdir(String path);

  native boolean tokenFileDelete(String path);

  native boolean tokenIsInserted(String path);

  native boolean tokenLogout(String path);
}
