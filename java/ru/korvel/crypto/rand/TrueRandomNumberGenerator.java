package ru.korvel.crypto.rand;

/**
 * The output of the random-number card, as it comes: not whitened, not tested, and never replaced by another
 * generator's. All instances read the one card, and any number of threads may use them.
 */
public class TrueRandomNumberGenerator {
  static {
    System.loadLibrary("quenta");
  }

  /** Makes a generator, also when there is no card. */
  public TrueRandomNumberGenerator() {}

  /**
   * Tells whether the card answered when this class was loaded. It is not asked again.
   *
   * @return true when it did
   */
  public native boolean available();

  /**
   * Fills an array with bytes from the card. <b>Check the result:</b> a failure throws nothing, leaves the
   * array as it was and writes its reason to standard error.
   *
   * @param bytes the array to fill
   * @return true when all of it was filled; false without a card, when the card fails, and for null
   */
  public native boolean nextBytes(byte[] bytes);
}
