import java.io.ByteArrayInputStream;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.Signature;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.Arrays;
import java.util.Collections;
import org.bouncycastle.asn1.ASN1EncodableVector;
import org.bouncycastle.asn1.ASN1Encoding;
import org.bouncycastle.asn1.ASN1Integer;
import org.bouncycastle.asn1.ASN1Set;
import org.bouncycastle.asn1.DEROctetString;
import org.bouncycastle.asn1.DERSet;
import org.bouncycastle.asn1.DERUTCTime;
import org.bouncycastle.asn1.DLSequence;
import org.bouncycastle.asn1.DLSet;
import org.bouncycastle.asn1.DLTaggedObject;
import org.bouncycastle.asn1.cms.Attribute;
import org.bouncycastle.asn1.cms.CMSAttributes;
import org.bouncycastle.asn1.cms.CMSObjectIdentifiers;
import org.bouncycastle.asn1.cms.ContentInfo;
import org.bouncycastle.asn1.cms.IssuerAndSerialNumber;
import org.bouncycastle.asn1.ess.ESSCertIDv2;
import org.bouncycastle.asn1.ess.SigningCertificateV2;
import org.bouncycastle.asn1.pkcs.PKCSObjectIdentifiers;
import org.bouncycastle.asn1.x509.AlgorithmIdentifier;
import org.bouncycastle.asn1.x509.Certificate;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cms.SignerInformation;
import org.bouncycastle.cms.SignerInformationStore;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoGeneratorBuilder;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.operator.DefaultDigestAlgorithmIdentifierFinder;
import org.bouncycastle.operator.DefaultSignatureAlgorithmIdentifierFinder;

/** CMS signedData (RFC 5652) signed, countersigned and verified by Bouncy Castle's CMS classes. */
final class Cms {
  private static final BouncyCastleProvider provider = new BouncyCastleProvider();

  /** The JCA name of the signature of a key: "2001", "2012-256", "2012-512" or "rsa". */
  private static String algorithm(String kind) {
    switch (kind) {
      case "2001": return "GOST3411WITHECGOST3410";
      case "2012-256": return "GOST3411-2012-256WITHECGOST3410-2012-256";
      case "2012-512": return "GOST3411-2012-512WITHECGOST3410-2012-512";
      default: return "SHA256WITHRSA";
    }
  }

  private static PrivateKey key(String kind, byte[] pkcs8) throws Exception {
    String family = kind.equals("rsa") ? "RSA" : kind.equals("2001") ? "ECGOST3410" : "ECGOST3410-2012";
    return KeyFactory.getInstance(family, provider).generatePrivate(new PKCS8EncodedKeySpec(pkcs8));
  }

  private static X509Certificate certificate(byte[] der) throws Exception {
    return (X509Certificate) CertificateFactory.getInstance("X.509", provider)
        .generateCertificate(new ByteArrayInputStream(der));
  }

  /** An attached signedData of the content with the signer's certificate and BC's default attributes. */
  static byte[] sign(String kind, byte[] pkcs8, byte[] certificate, byte[] content) throws Exception {
    var generator = new CMSSignedDataGenerator();
    var signer = certificate(certificate);
    generator.addSignerInfoGenerator(new JcaSimpleSignerInfoGeneratorBuilder().setProvider(provider).build(
        algorithm(kind), key(kind, pkcs8), signer));
    generator.addCertificates(new JcaCertStore(Collections.singletonList(signer)));
    return generator.generate(new CMSProcessableByteArray(content), true).getEncoded(ASN1Encoding.DER);
  }

  /** The message with a countersignature (RFC 5652, 11.4) by the key added to its first signer. */
  static byte[] countersign(byte[] message, String kind, byte[] pkcs8, byte[] certificate) throws Exception {
    var signed = new CMSSignedData(message);
    var generator = new CMSSignedDataGenerator();
    generator.addSignerInfoGenerator(new JcaSimpleSignerInfoGeneratorBuilder().setProvider(provider).build(
        algorithm(kind), key(kind, pkcs8), certificate(certificate)));
    SignerInformation first = signed.getSignerInfos().getSigners().iterator().next();
    SignerInformation countersigned =
        SignerInformation.addCounterSigners(first, generator.generateCounterSigners(first));
    return CMSSignedData.replaceSigners(signed, new SignerInformationStore(countersigned))
        .getEncoded(ASN1Encoding.DER);
  }

  /**
   * An attached signedData whose signed attributes are left in the order messageDigest, contentType,
   * signingTime, which is not that of DER: the signature covers them in that order, as RFC 5652, 5.4 allows a
   * verifier to see them as received.
   */
  static byte[] signUnsorted(String kind, byte[] pkcs8, byte[] certificate, byte[] content) throws Exception {
    var signer = Certificate.getInstance(certificate);
    var signatureAlgorithm = new DefaultSignatureAlgorithmIdentifierFinder().find(algorithm(kind));
    AlgorithmIdentifier digestAlgorithm =
        new DefaultDigestAlgorithmIdentifierFinder().find(signatureAlgorithm);
    var digest = java.security.MessageDigest.getInstance(digestAlgorithm.getAlgorithm().getId(), provider);

    var attributes = new ASN1EncodableVector();
    attributes.add(
        new Attribute(CMSAttributes.messageDigest, new DERSet(new DEROctetString(digest.digest(content)))));
    attributes.add(new Attribute(CMSAttributes.contentType, new DERSet(CMSObjectIdentifiers.data)));
    attributes.add(
        new Attribute(CMSAttributes.signingTime, new DERSet(new DERUTCTime(new java.util.Date()))));
    ASN1Set signedAttributes = new DLSet(attributes);

    Signature signature = Signature.getInstance(algorithm(kind), provider);
    signature.initSign(key(kind, pkcs8));
    signature.update(signedAttributes.getEncoded(ASN1Encoding.DL));
    var signerAlgorithm = kind.equals("rsa")
        ? signatureAlgorithm
        : new AlgorithmIdentifier(signer.getSubjectPublicKeyInfo().getAlgorithm().getAlgorithm());

    // BC's SignerInfo and SignedData write DER, which would sort the attributes: the records are put
    // together from definite-length sequences instead.
    var info = new ASN1EncodableVector();
    info.add(new ASN1Integer(1));
    info.add(new IssuerAndSerialNumber(signer.getIssuer(), signer.getSerialNumber().getValue()));
    info.add(digestAlgorithm);
    info.add(new DLTaggedObject(false, 0, signedAttributes));
    info.add(signerAlgorithm);
    info.add(new DEROctetString(signature.sign()));
    var data = new ASN1EncodableVector();
    data.add(new ASN1Integer(1));
    data.add(new DERSet(digestAlgorithm));
    data.add(new ContentInfo(CMSObjectIdentifiers.data, new DEROctetString(content)));
    data.add(new DLTaggedObject(false, 0, new DERSet(signer)));
    data.add(new DLSet(new DLSequence(info)));
    var message = new ASN1EncodableVector();
    message.add(CMSObjectIdentifiers.signedData);
    message.add(new DLTaggedObject(true, 0, new DLSequence(data)));
    return new DLSequence(message).getEncoded(ASN1Encoding.DL);
  }

  /**
   * What Bouncy Castle makes of a signedData by the holder of the certificate: a line "verified" or "not
   * verified" for the signature of each signer, a line for its signingCertificateV2 (RFC 5035: "no ESS",
   * "ESS bound" when the first ESSCertIDv2 hashes the certificate and names its serial, "ESS not bound"),
   * then the content it hashed. An empty {@code detached} means the message carries its content.
   */
  static byte[] verify(byte[] message, byte[] detached, byte[] certificate) throws Exception {
    var signed = detached.length == 0 ? new CMSSignedData(message)
                                      : new CMSSignedData(new CMSProcessableByteArray(detached), message);
    var signer = certificate(certificate);
    var report = new StringBuilder();
    for (SignerInformation information : signed.getSignerInfos().getSigners()) {
      boolean verified;
      try {
        verified =
            information.verify(new JcaSimpleSignerInfoVerifierBuilder().setProvider(provider).build(signer));
      } catch (org.bouncycastle.cms.CMSSignerDigestMismatchException mismatch) {
        verified = false;
      }
      report.append(verified ? "verified\n" : "not verified\n");
      report.append(binding(information, signer)).append('\n');
    }
    var content = detached.length == 0 ? (byte[]) signed.getSignedContent().getContent() : detached;
    byte[] head = report.toString().getBytes(java.nio.charset.StandardCharsets.US_ASCII);
    byte[] answer = Arrays.copyOf(head, head.length + content.length);
    System.arraycopy(content, 0, answer, head.length, content.length);
    return answer;
  }

  private static String binding(SignerInformation information, X509Certificate signer) throws Exception {
    var attributes = information.getSignedAttributes();
    Attribute attribute =
        attributes == null ? null : attributes.get(PKCSObjectIdentifiers.id_aa_signingCertificateV2);
    if (attribute == null)
      return "no ESS";
    ESSCertIDv2 id = SigningCertificateV2.getInstance(attribute.getAttrValues().getObjectAt(0)).getCerts()[0];
    byte[] hash =
        java.security.MessageDigest.getInstance(id.getHashAlgorithm().getAlgorithm().getId(), provider)
            .digest(signer.getEncoded());
    boolean named = id.getIssuerSerial() == null
        || id.getIssuerSerial().getSerial().getValue().equals(signer.getSerialNumber());
    return Arrays.equals(hash, id.getCertHash()) && named ? "ESS bound" : "ESS not bound";
  }
}
