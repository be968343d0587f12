import java.io.ByteArrayInputStream;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.util.HexFormat;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.tsp.TimeStampRequest;
import org.bouncycastle.tsp.TimeStampResponse;
import org.bouncycastle.tsp.TimeStampToken;

/** Time-stamp responses and tokens (RFC 3161) as Bouncy Castle's tsp classes judge them. */
final class Tsp {
  private static final BouncyCastleProvider provider = new BouncyCastleProvider();

  private static X509Certificate certificate(byte[] der) throws Exception {
    return (X509Certificate) CertificateFactory.getInstance("X.509", provider)
        .generateCertificate(new ByteArrayInputStream(der));
  }

  /**
   * "valid", or "not valid: " and the reason: the token's one signature by the holder of the certificate,
   * its signingCertificate(V2) attribute bound to that certificate (RFC 5035), and the certificate's
   * extendedKeyUsage, critical and of id-kp-timeStamping alone (RFC 3161, 2.3).
   */
  private static String validity(TimeStampToken token, X509Certificate signer) {
    try {
      token.validate(new JcaSimpleSignerInfoVerifierBuilder().setProvider(provider).build(signer));
      return "valid";
    } catch (Exception refused) {
      return "not valid: " + refused.getMessage();
    }
  }

  private static String hex(BigInteger number) {
    return number == null ? "none" : HexFormat.of().formatHex(number.toByteArray());
  }

  /**
   * What Bouncy Castle makes of a response to the request, one line each: "status" and the PKIStatus; the
   * validity of its token; "answers" when the token matches the request (imprint, nonce, policy and, with
   * certReq, the signer's certificate shipped), else "does not answer: " and the reason; then the token's
   * "serial", "nonce" and "policy", numbers as the content octets of their INTEGERs in hexadecimal.
   */
  static byte[] validate(byte[] response, byte[] request, byte[] certificate) throws Exception {
    var parsed = new TimeStampResponse(response);
    var report = new StringBuilder();
    report.append("status ").append(parsed.getStatus()).append('\n');
    TimeStampToken token = parsed.getTimeStampToken();
    if (token != null) {
      report.append(validity(token, certificate(certificate))).append('\n');
      try {
        parsed.validate(new TimeStampRequest(request));
        report.append("answers\n");
      } catch (Exception refused) {
        report.append("does not answer: ").append(refused.getMessage()).append('\n');
      }
      var info = token.getTimeStampInfo();
      report.append("serial ").append(hex(info.getSerialNumber())).append('\n');
      report.append("nonce ").append(hex(info.getNonce())).append('\n');
      report.append("policy ").append(info.getPolicy().getId()).append('\n');
    }
    return report.toString().getBytes(StandardCharsets.US_ASCII);
  }

  /** The validity of a token alone, a ContentInfo of signedData in any encoding, as in the line above. */
  static byte[] validateToken(byte[] token, byte[] certificate) throws Exception {
    String line = validity(new TimeStampToken(new CMSSignedData(token)), certificate(certificate)) + "\n";
    return line.getBytes(StandardCharsets.US_ASCII);
  }
}
