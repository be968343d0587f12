import java.io.IOException;
import java.math.BigInteger;
import java.security.SecureRandom;
import org.bouncycastle.asn1.x9.ECNamedCurveTable;
import org.bouncycastle.crypto.generators.ECKeyPairGenerator;
import org.bouncycastle.crypto.params.ECDomainParameters;
import org.bouncycastle.crypto.params.ECKeyGenerationParameters;
import org.bouncycastle.crypto.params.ECPublicKeyParameters;
import org.bouncycastle.crypto.signers.DSAEncoding;
import org.bouncycastle.crypto.signers.ECGOST3410Signer;
import org.bouncycastle.crypto.signers.PlainDSAEncoding;
import org.bouncycastle.crypto.signers.StandardDSAEncoding;
import org.bouncycastle.util.Arrays;

/** GOST R 34.10-2001 on any named curve. A hash is little-endian and a point in the octet form. */
final class EcGost {
  /**
   * Nothing unless the signature verifies; else a fresh public key, then its signature of the same hash. The
   * form is "der", or "raw" for r then s.
   */
  static byte[] countersign(String curve, String form, byte[] hash, byte[] publicKey, byte[] signature)
      throws IOException {
    var domain = new ECDomainParameters(ECNamedCurveTable.getByName(curve));
    DSAEncoding encoding = form.equals("der") ? StandardDSAEncoding.INSTANCE : PlainDSAEncoding.INSTANCE;
    var signer = new ECGOST3410Signer();
    signer.init(false, new ECPublicKeyParameters(domain.getCurve().decodePoint(publicKey), domain));
    BigInteger[] pair = encoding.decode(domain.getN(), signature);
    if (!signer.verifySignature(hash, pair[0], pair[1]))
      return new byte[0];

    var generator = new ECKeyPairGenerator();
    generator.init(new ECKeyGenerationParameters(domain, new SecureRandom()));
    var keys = generator.generateKeyPair();
    signer.init(true, keys.getPrivate());
    pair = signer.generateSignature(hash);
    byte[] point = ((ECPublicKeyParameters) keys.getPublic()).getQ().getEncoded(false);
    return Arrays.concatenate(point, encoding.encode(domain.getN(), pair[0], pair[1]));
  }
}
