import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.cert.bc.BcX509ExtensionUtils;

/** Key identifiers of RFC 5280, 4.2.1.2. */
final class KeyIdentifiers {
  /** Method 1: the SHA-1 digest of the subjectPublicKey BIT STRING's bytes. */
  static byte[] full(byte[] subjectPublicKeyInfo) {
    var key = SubjectPublicKeyInfo.getInstance(subjectPublicKeyInfo);
    return new BcX509ExtensionUtils().createSubjectKeyIdentifier(key).getKeyIdentifier();
  }

  /** Method 2: the type field 0100 and the least significant 60 bits of that digest. */
  static byte[] truncated(byte[] subjectPublicKeyInfo) {
    var key = SubjectPublicKeyInfo.getInstance(subjectPublicKeyInfo);
    return new BcX509ExtensionUtils().createTruncatedSubjectKeyIdentifier(key).getKeyIdentifier();
  }
}
