import java.math.BigInteger;
import org.bouncycastle.crypto.Digest;
import org.bouncycastle.crypto.digests.GOST3411Digest;
import org.bouncycastle.crypto.params.GOST3410Parameters;
import org.bouncycastle.crypto.params.GOST3410PrivateKeyParameters;
import org.bouncycastle.crypto.signers.GOST3410Signer;
import org.bouncycastle.util.Arrays;
import org.bouncycastle.util.BigIntegers;

/** GOST R 34.10-94. Numbers are big-endian. */
final class Gost94 {
  /** r, then s, over the message's GOST R 34.11-94 hash with the CryptoPro parameters. */
  static byte[] sign(byte[] p, byte[] q, byte[] a, byte[] x, byte[] message) {
    Digest digest = new GOST3411Digest();
    byte[] hash = new byte[digest.getDigestSize()];
    digest.update(message, 0, message.length);
    digest.doFinal(hash, 0);

    var parameters = new GOST3410Parameters(number(p), number(q), number(a));
    var signer = new GOST3410Signer();
    signer.init(true, new GOST3410PrivateKeyParameters(number(x), parameters));
    BigInteger[] signature = signer.generateSignature(hash);
    return Arrays.concatenate(bytes(q.length, signature[0]), bytes(q.length, signature[1]));
  }

  /** Without leading zeros. */
  static byte[] power(byte[] base, byte[] exponent, byte[] p) {
    return BigIntegers.asUnsignedByteArray(number(base).modPow(number(exponent), number(p)));
  }

  private static BigInteger number(byte[] bytes) {
    return new BigInteger(1, bytes);
  }

  private static byte[] bytes(int length, BigInteger number) {
    return BigIntegers.asUnsignedByteArray(length, number);
  }
}
