import java.security.KeyFactory;
import java.security.interfaces.ECPrivateKey;
import java.security.spec.PKCS8EncodedKeySpec;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.util.BigIntegers;

/** The encodings of keys. */
final class KeyForms {
  /** The private value of an elliptic key, big-endian and without leading zeros. */
  static byte[] privateValue(String algorithm, byte[] pkcs8) throws Exception {
    var factory = KeyFactory.getInstance(algorithm, new BouncyCastleProvider());
    var key = (ECPrivateKey) factory.generatePrivate(new PKCS8EncodedKeySpec(pkcs8));
    return BigIntegers.asUnsignedByteArray(key.getS());
  }
}
