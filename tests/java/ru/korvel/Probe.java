package ru.korvel;

import static java.nio.charset.StandardCharsets.UTF_8;

import java.util.List;

/** The tests' own native library. */
public final class Probe {
  static {
    System.loadLibrary("probe");
  }

  private Probe() {}

  /** The lines that native code writes to standard error during the action. */
  public static List<String> standardErrorOf(Runnable action) {
    return new String(captureStandardError(action), UTF_8).lines().toList();
  }

  /** Calls the PIN callback and, when that fails, reports CKR_PIN_INCORRECT as a native method would. */
  static native int askForPin(Object caller, byte[] buffer, int size);

  /** Ends as a native method does after the token has answered with the value. */
  static native void reportTokenError(Object caller, int value);

  /**
   * Leaves an entry and a token error on the thread, makes one call of the key cache ("get", "put", "put
   * nothing" or "remove") with the path, and tells whether both are still there.
   */
  static native boolean keptErrorsOfCache(String operation, String path);

  /** Makes an empty file whose path need not be text. */
  public static native void createFile(byte[] path);

  /** Under emulation a 32-bit JVM cannot read directories itself: their offsets have 64 bits. */
  public static native void removeTree(String path);

  /**
   * Loads the card's stand-in for good, and makes it count from 0 again. After the good reads come the
   * failing ones, and then it works.
   */
  public static native void setCard(int goodReads, int failingReads);

  private static native byte[] captureStandardError(Runnable action);
}
