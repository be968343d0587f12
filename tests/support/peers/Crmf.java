import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.security.KeyPairGenerator;
import java.security.spec.ECGenParameterSpec;
import java.util.HexFormat;
import org.bouncycastle.asn1.ASN1Encoding;
import org.bouncycastle.asn1.ASN1Integer;
import org.bouncycastle.asn1.DERBitString;
import org.bouncycastle.asn1.DEROctetString;
import org.bouncycastle.asn1.crmf.CertReqMsg;
import org.bouncycastle.asn1.crmf.CertRequest;
import org.bouncycastle.asn1.crmf.CertTemplateBuilder;
import org.bouncycastle.asn1.crmf.POPOSigningKey;
import org.bouncycastle.asn1.crmf.ProofOfPossession;
import org.bouncycastle.asn1.x509.Extension;
import org.bouncycastle.asn1.x509.Extensions;
import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.cert.crmf.CertificateRequestMessage;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaContentVerifierProviderBuilder;

/** CRMF certificate request messages (RFC 4211) as Bouncy Castle's CRMF classes read and make them. */
final class Crmf {
  private static final BouncyCastleProvider provider = new BouncyCastleProvider();

  /**
   * One line: "id", certReqId, "serial", the template's serialNumber or "-", "pop", the kind of proof and
   * for a signature "valid" or "forged" under the template's own key.
   */
  static byte[] read(byte[] der) throws Exception {
    var message = new CertificateRequestMessage(der);
    var template = message.getCertTemplate();
    var line = new StringBuilder("id " + message.toASN1Structure().getCertReq().getCertReqId().getValue());
    line.append(" serial ")
        .append(template.getSerialNumber() == null ? "-" : template.getSerialNumber().getValue());
    line.append(" pop ").append(message.hasProofOfPossession() ? message.getProofOfPossessionType() : -1);
    if (message.hasProofOfPossession()
        && message.getProofOfPossessionType() == CertificateRequestMessage.popSigningKey) {
      var verifier = new JcaContentVerifierProviderBuilder().setProvider(provider);
      boolean valid = message.isValidSigningKeyPOP(verifier.build(template.getPublicKey()));
      line.append(valid ? " valid" : " forged");
    }
    return line.toString().getBytes(StandardCharsets.UTF_8);
  }

  /**
   * A message for a fresh key of the kind, "rsa" or "gost2012-256", with the id, the serial number and a
   * subjectKeyIdentifier, signed by its key without poposkInput. It is put together from the ASN.1 classes:
   * the builder adds poposkInput to a template without a subject, and writes a subject EXPLICIT.
   */
  static byte[] make(String kind, int id, byte[] serial) throws Exception {
    boolean rsa = kind.equals("rsa");
    var generator = KeyPairGenerator.getInstance(rsa ? "RSA" : "ECGOST3410-2012", provider);
    if (rsa) {
      generator.initialize(2048);
    } else {
      generator.initialize(new ECGenParameterSpec("Tc26-Gost-3410-12-256-paramSetA"));
    }
    var keys = generator.generateKeyPair();
    var keyId = new DEROctetString(HexFormat.of().parseHex("0102")).getEncoded();
    var template =
        new CertTemplateBuilder()
            .setPublicKey(SubjectPublicKeyInfo.getInstance(keys.getPublic().getEncoded()))
            .setSerialNumber(new ASN1Integer(new BigInteger(1, serial)))
            .setExtensions(new Extensions(new Extension(Extension.subjectKeyIdentifier, false, keyId)))
            .build();
    var request = new CertRequest(id, template, null);
    var signer =
        new JcaContentSignerBuilder(rsa ? "SHA256withRSA" : "GOST3411-2012-256WITHECGOST3410-2012-256")
            .setProvider(provider)
            .build(keys.getPrivate());
    try (var out = signer.getOutputStream()) {
      out.write(request.getEncoded(ASN1Encoding.DER));
    }
    var proof =
        new POPOSigningKey(null, signer.getAlgorithmIdentifier(), new DERBitString(signer.getSignature()));
    return new CertReqMsg(request, new ProofOfPossession(proof), null).getEncoded(ASN1Encoding.DER);
  }
}
