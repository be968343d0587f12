import java.io.IOException;
import java.math.BigInteger;
import java.security.GeneralSecurityException;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;
import org.bouncycastle.asn1.ASN1Encodable;
import org.bouncycastle.asn1.ASN1InputStream;
import org.bouncycastle.asn1.ASN1Integer;
import org.bouncycastle.asn1.ASN1ObjectIdentifier;
import org.bouncycastle.asn1.ASN1Sequence;
import org.bouncycastle.asn1.DEROctetString;
import org.bouncycastle.asn1.DERSequence;
import org.bouncycastle.asn1.x509.AlgorithmIdentifier;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.util.BigIntegers;

/** Shamir sharing with {@code BigInteger}. */
final class Shamir {
  /** Lagrange's formula at 0; {@code points} holds their encodings one after another. */
  static byte[] recover(byte[] parameters, byte[] points) throws IOException {
    ASN1Sequence scheme = ASN1Sequence.getInstance(parameters);
    BigInteger p = number(scheme, 1);
    var held = new ASN1Sequence[number(scheme, 2).intValueExact()];
    var input = new ASN1InputStream(points);
    for (int i = 0; i < held.length; i++) held[i] = (ASN1Sequence) input.readObject();

    BigInteger secret = BigInteger.ZERO;
    for (ASN1Sequence point : held) {
      BigInteger term = number(point, 2);
      for (ASN1Sequence other : held) {
        BigInteger x = number(other, 1);
        if (other != point)
          term = term.multiply(x).multiply(x.subtract(number(point, 1)).modInverse(p));
      }
      secret = secret.add(term);
    }
    return BigIntegers.asUnsignedByteArray(number(scheme, 3).intValueExact() / 8, secret.mod(p));
  }

  /** The parameters for 3 holders, checked with the HMAC that has this OID. */
  static byte[] parameters(byte[] prime, byte[] secret, String oid)
      throws IOException, GeneralSecurityException {
    Mac mac = Mac.getInstance(oid, new BouncyCastleProvider());
    mac.init(new SecretKeySpec(secret, oid));
    ASN1Encodable[] members = {new ASN1Integer(0), new ASN1Integer(new BigInteger(1, prime)),
        new ASN1Integer(3), new ASN1Integer(8 * secret.length),
        new AlgorithmIdentifier(new ASN1ObjectIdentifier(oid)), new DEROctetString(mac.doFinal(secret))};
    return new DERSequence(members).getEncoded();
  }

  private static BigInteger number(ASN1Sequence sequence, int index) {
    return ((ASN1Integer) sequence.getObjectAt(index)).getValue();
  }
}
