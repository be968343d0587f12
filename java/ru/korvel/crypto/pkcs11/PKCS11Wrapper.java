package ru.korvel.crypto.pkcs11;

/**
 * Generates, uses and manages GOST R 34.10-2001 and 2012 keys.
 *
 * <pre>{@code
 * PKCS11Wrapper token = new PKCS11Wrapper() {
 *   protected char[] callback() {
 *     return System.console().readPassword("PIN: ");
 *   }
 * };
 * String key = "pkcs11:/vendor/alice";
 * byte[] publicKey = token.nativeGenerateKeyPair(key, "GOSTR3410-2012-256", "CP-A");
 * byte[] signature = token.nativeSign(key, reversedHash);
 * }</pre>
 *
 * <h2>Paths</h2>
 *
 * <dl>
 *   <dt>{@code pkcs11:/vendor/alice}
 *   <dd>The key with the id {@code alice} on the first token of the module {@code libvendor.so}, which the
 *       dynamic loader must find. A backslash may stand for each slash, and an id may hold more of them.
 *   <dt>{@code pkcs112:/vendor}
 *   <dd>The token in that module's third slot: the number is a position from 0, not a slot id.
 *   <dt>{@code /home/alice/pse}
 *   <dd>Any path that does not begin with {@code pkcs11} is the directory of a software key store, a PSE,
 *       such as {@code make_pse} makes. As the path of a key it means that store's ONE key, the file
 *       {@code keys/00000001.key}.
 * </dl>
 *
 * <h2>Byte orders</h2>
 *
 * <p>A hash is passed REVERSED, as a big-endian number. Where Bouncy Castle or {@code openssl dgst} give
 * {@code 4e 29 19 .. 23 b4 81} for the message "abc", {@link #nativeSign} takes {@code 81 b4 23 .. 19 29 4e}.
 * A signature is s then r, both big-endian, as in certificates and CMS, and goes to other implementations as
 * it is.
 *
 * <p>The key that {@link #nativeDerive} gives is REVERSED too: where RFC 7836 prints
 * {@code c9 a9 a7 .. 36 c2 21} for its 512-bit example, it returns {@code 21 c2 36 .. a7 a9 c9}. The UKM goes
 * in as the RFC prints it, {@code 1d 80 60 3c 85 44 c7 27} there, which is a little-endian number.
 *
 * <h2>Failures and threads</h2>
 *
 * <p>A method that fails, be it for a null argument or an empty path, calls {@link #setError}, writes the
 * reasons to standard error and returns null or false. It throws only what {@link #callback} or
 * {@code setError} have thrown. Both run on the thread that called the method. Any number of threads may call
 * at once.
 */
public class PKCS11Wrapper {
  static {
    System.loadLibrary("brisel");
  }

  private volatile int error;

  /** Makes an object that has no PIN to give; for a token, override {@link #callback}. */
  public PKCS11Wrapper() {}

  /**
   * Is asked for the user's PIN when a token needs a login, which then lasts for the whole process. Other
   * threads' use of tokens waits meanwhile, so it must neither wait for them nor use a key itself.
   *
   * @return the PIN, or null to give up without spending one of the token's tries
   */
  protected char[] callback() {
    return null;
  }

  /**
   * Is told of each failure, and keeps the value for {@link #getError}.
   *
   * @param value a PKCS#11 return value, such as 0xA0 for a wrong or missing PIN and 0xE0 for an absent
   *     token; 5 when the failure is not a token's
   */
  protected void setError(int value) {
    error = value;
  }

  /**
   * Tells why the latest failed call on this object failed, whichever thread made it.
   *
   * @return what {@link #setError} was given, or 0 when no call has failed
   */
  public int getError() {
    return error;
  }

  /**
   * Generates a key pair, and REPLACES the key at the path with it, on a token and in a PSE alike.
   *
   * <dl>
   *   <dt>{@code ECGOST3410}, which is GOST R 34.10-2001
   *   <dd>The CryptoPro sets {@code CP-A}, {@code CP-B}, {@code CP-C}, {@code CP-XA} and {@code CP-XB}. They
   *       are also named {@code GOSTR3410-2012-256-A} to {@code GOSTR3410-2012-256-XB}.
   *   <dt>{@code GOSTR3410-2012-256}
   *   <dd>The same, and {@code TC26-GOSTR3410-2012-256-A}; in a PSE also {@code -B}, {@code -C} and
   *       {@code -D}.
   *   <dt>{@code GOSTR3410-2012-512}
   *   <dd>{@code GOSTR3410-2012-512-A}, {@code -B} and {@code -C}, with or without {@code TC26-} in front.
   * </dl>
   *
   * @param keyPath where the key is to be kept
   * @param algorithm one of the three names above
   * @param parameters one of its parameter sets; any other name in either place fails with 0x71
   * @return the public key as a DER SubjectPublicKeyInfo, or null
   */
  public native byte[] nativeGenerateKeyPair(String keyPath, String algorithm, String parameters);

  /**
   * Reads the public key of a pair.
   *
   * @param keyPath the pair
   * @return a DER SubjectPublicKeyInfo, or null
   */
  public native byte[] nativeGetPublicKey(String keyPath);

  /**
   * Signs a hash. The key stays open for the next signature, until this library changes any key or file; a
   * PSE's key that another program replaces or erases meanwhile goes on signing.
   *
   * @param keyPath the key
   * @param hash the message's hash, REVERSED: 32 bytes, or 64 for a 512-bit key
   * @return s then r, both big-endian and as long as the hash, or null
   */
  public native byte[] nativeSign(String keyPath, byte[] hash);

  /**
   * Agrees on a key-encryption key with a peer on a token, by the VKO of GOST R 34.10-2001 (RFC 4357, 5.2) or
   * of 2012 (VKO_GOSTR3410_2012_256 of RFC 7836, 4.3.1, for both sizes). The token keeps no copy. A key in a
   * PSE, or on a token without the mechanism, fails with 0x70.
   *
   * @param keyPath the own key
   * @param peerPublicKey the peer's DER SubjectPublicKeyInfo: a GOST R 34.10 key on the same curve, by any of
   *     its names (CryptoPro XchA is A)
   * @param ukm the user keying material: only its first 8 bytes count, and fewer fail
   * @return the key, REVERSED: 32 bytes, also for 512-bit keys; or null
   */
  public native byte[] nativeDerive(String keyPath, byte[] peerPublicKey, byte[] ukm);

  /**
   * Gives a key pair on a token a new id, and DESTROYS any pair that had it. A certificate keeps its id. It
   * asks for no PIN, and needs an earlier login.
   *
   * @param oldPath the pair
   * @param newPath its new path on the same token, or the new id alone
   * @return whether it is renamed
   */
  public native boolean nativeRenamePrivateKey(String oldPath, String newPath);

  /**
   * Lists the private keys of a token, after a login.
   *
   * @param tokenPath the token
   * @return their ids, with slashes and the binary ones in hexadecimal; null when there are none, or on
   *     failure
   */
  public native String[] nativePrivateKeyAliases(String tokenPath);

  /**
   * Lists the certificates of a token.
   *
   * @param tokenPath the token
   * @return their ids, as {@link #nativePrivateKeyAliases} gives them
   */
  public native String[] nativeCertificateAliases(String tokenPath);

  /**
   * Reads a certificate. It asks for no PIN, and needs no login.
   *
   * @param path a certificate on a token, or a file holding one in DER, PEM or bare base64
   * @return its DER, or null
   */
  public native byte[] nativeGetCertificate(String path);

  /**
   * Reads a certificate, and tells its category: 1 for a user's, 2 for an authority's, and 0 for one that a
   * token keeps without a category or that comes from a file.
   *
   * @param path as for {@link #nativeGetCertificate}
   * @param attributes any object with a method {@code void setCategory(int)}, which is called once the
   *     certificate is read
   * @return its DER, or null
   */
  public native byte[] nativeGetCertificateWithAttributes(String path, Object attributes);

  /**
   * Stores a certificate in DER, and REPLACES any other with the path's id. It asks for no PIN: on a token it
   * needs an earlier login.
   *
   * @param path where it is to be kept: a certificate on a token, or a file
   * @param certificate in DER, PEM or bare base64; anything else fails before the token is touched
   * @param trusted true for an authority's certificate, category 2; false for a user's, 1
   * @return whether it is stored
   */
  public native boolean nativeAddCertificate(String path, byte[] certificate, boolean trusted);

  /**
   * Stores a certificate, as {@link #nativeAddCertificate} does, with a category of the caller's choice.
   *
   * @param path as for {@link #nativeAddCertificate}
   * @param certificate as for {@link #nativeAddCertificate}
   * @param attributes any object with a method {@code int getCategory()}: 1 a user's certificate, 2 an
   *     authority's, 0 none
   * @return whether it is stored
   */
  public native boolean nativeAddCertificateWithAttributes(
      String path, byte[] certificate, Object attributes);

  /**
   * Destroys the key pair with the path's id or, when there is none, the certificate. It asks for no PIN,
   * and needs an earlier login. A local path names a file, which is overwritten with zeros and removed.
   *
   * @param path the entry
   * @return whether it is gone; true also when it was never there
   */
  public native boolean nativeDestroyEntry(String path);

  /**
   * Opens a PSE, which checks it, and gives its four parts. They unlock all its keys: guard them as well.
   *
   * @param psePath a directory or a token
   * @return the master key, the masks, the key-encryption key and the random state, joined without lengths,
   *     or null. The last two have 36 bytes each, and masks that are under no password have 32
   */
  public native byte[] nativeReadPSE(String psePath);

  /**
   * Gives the four parts of a PSE without opening or changing it.
   *
   * @param psePath a directory or a token
   * @return the parts, as {@link #nativeReadPSE} gives them
   */
  public native byte[] nativeReadRawPSE(String psePath);

  /**
   * Opens a PSE from its parts, and only then writes it, with a fresh random state. It REPLACES any other at
   * the path, whose keys are then lost. Key files are not copied.
   *
   * @param psePath a directory or a token
   * @param masterKey the content of {@code mk.db3}
   * @param masks that of {@code masks.db3}
   * @param kek that of {@code kek.opq}
   * @param random that of {@code rand.opq}
   * @return whether all four are stored
   */
  public native boolean nativeWritePSE(
      String psePath, byte[] masterKey, byte[] masks, byte[] kek, byte[] random);

  /**
   * Writes parts of a PSE as they are, without checking that they belong together. For a null one the stored
   * part stays.
   *
   * @param psePath a directory or a token
   * @param masterKey the content of {@code mk.db3}
   * @param masks that of {@code masks.db3}
   * @param kek that of {@code kek.opq}
   * @param random that of {@code rand.opq}
   * @return whether all that were given are stored
   */
  public native boolean nativeWriteRawPSE(
      String psePath, byte[] masterKey, byte[] masks, byte[] kek, byte[] random);

  /**
   * Erases the four parts of a PSE. Its key files stay, and are of no use without a copy of the parts.
   *
   * @param psePath a directory or a token
   * @return whether none of the four is left
   */
  public native boolean nativeErasePSE(String psePath);
}
