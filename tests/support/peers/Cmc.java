import java.nio.charset.StandardCharsets;
import java.util.HexFormat;
import org.bouncycastle.asn1.ASN1Encodable;
import org.bouncycastle.asn1.ASN1Integer;
import org.bouncycastle.asn1.ASN1ObjectIdentifier;
import org.bouncycastle.asn1.ASN1OctetString;
import org.bouncycastle.asn1.ASN1Sequence;
import org.bouncycastle.asn1.cmc.BodyPartID;
import org.bouncycastle.asn1.cmc.CMCObjectIdentifiers;
import org.bouncycastle.asn1.cmc.CMCStatusInfo;
import org.bouncycastle.asn1.cmc.OtherMsg;
import org.bouncycastle.asn1.cmc.PKIData;
import org.bouncycastle.asn1.cmc.PKIResponse;
import org.bouncycastle.asn1.cmc.RevokeRequest;
import org.bouncycastle.asn1.cmc.TaggedAttribute;
import org.bouncycastle.asn1.cmc.TaggedContentInfo;
import org.bouncycastle.asn1.cmc.TaggedRequest;
import org.bouncycastle.asn1.crmf.CertReqMsg;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.operator.jcajce.JcaContentVerifierProviderBuilder;
import org.bouncycastle.pkcs.PKCS10CertificationRequest;

/**
 * The bodies of CMC (RFC 5272) as Bouncy Castle's ASN.1 classes read them: one line a part,
 * in the order of the body.
 */
final class Cmc {
  /** PKIData: its controls, requests, contents and other messages. */
  static byte[] pkiData(byte[] der) throws Exception {
    var data = PKIData.getInstance(der);
    var lines = new StringBuilder();
    for (TaggedAttribute control : data.getControlSequence()) lines.append(control(control));
    for (TaggedRequest request : data.getReqSequence()) lines.append(request(request));
    for (TaggedContentInfo content : data.getCmsSequence()) lines.append(content(content));
    for (OtherMsg other : data.getOtherMsgSequence()) lines.append(other(other));
    return lines.toString().getBytes(StandardCharsets.UTF_8);
  }

  /** PKIResponse, the ResponseBody of RFC 2797. */
  static byte[] pkiResponse(byte[] der) throws Exception {
    var response = PKIResponse.getInstance(der);
    var lines = new StringBuilder();
    for (ASN1Encodable control : response.getControlSequence())
      lines.append(control(TaggedAttribute.getInstance(control)));
    for (ASN1Encodable content : response.getCmsSequence())
      lines.append(content(TaggedContentInfo.getInstance(content)));
    for (ASN1Encodable other : response.getOtherMsgSequence())
      lines.append(other(OtherMsg.getInstance(other)));
    return lines.toString().getBytes(StandardCharsets.UTF_8);
  }

  private static String control(TaggedAttribute control) {
    var line = new StringBuilder("control " + control.getBodyPartID().getID() + " " + control.getAttrType());
    for (ASN1Encodable value : control.getAttrValues())
      line.append(" [").append(value(control.getAttrType(), value)).append("]");
    return line.append("\n").toString();
  }

  private static String value(ASN1ObjectIdentifier type, ASN1Encodable value) {
    if (type.equals(CMCObjectIdentifiers.id_cmc_statusInfo)) {
      var status = CMCStatusInfo.getInstance(value);
      var code = ASN1Integer.getInstance(status.getCMCStatus().toASN1Primitive()).getValue();
      var text = new StringBuilder("status " + code);
      for (BodyPartID id : status.getBodyList()) text.append(" part ").append(id.getID());
      if (status.getStatusStringUTF8() != null)
        text.append(" \"").append(status.getStatusStringUTF8().getString()).append("\"");
      if (status.hasOtherInfo() && status.getOtherInfo().isFailInfo())
        text.append(" fail ").append(ASN1Integer.getInstance(status.getOtherInfo().toASN1Primitive()));
      return text.toString();
    }
    if (type.equals(CMCObjectIdentifiers.id_cmc_revokeRequest)) {
      var request = RevokeRequest.getInstance(value);
      var date = request.getInvalidityDate();
      var secret = request.getPassPhrase();
      var comment = request.getCommentUTF8();
      return "revoke " + request.getName() + " " + request.getSerialNumber() + " "
          + request.getReason().getValue() + " " + (date == null ? "-" : date.getTimeString()) + " "
          + (secret == null ? "-" : HexFormat.of().formatHex(secret)) + " "
          + (comment == null ? "-" : "\"" + comment.getString() + "\"");
    }
    var primitive = value.toASN1Primitive();
    if (primitive instanceof ASN1Integer number) {
      return number.getValue().toString();
    }
    if (primitive instanceof ASN1OctetString octets) {
      return HexFormat.of().formatHex(octets.getOctets());
    }
    return primitive.getClass().getSimpleName();
  }

  /** A PKCS #10 request is checked against its own key: its bytes have come through unchanged. */
  private static String request(TaggedRequest request) throws Exception {
    if (request.getTagNo() == 1)
      return "crm " + CertReqMsg.getInstance(request.getValue()).getCertReq().getCertReqId() + "\n";
    var tagged = ASN1Sequence.getInstance(request.getValue());
    var pkcs10 = new PKCS10CertificationRequest(tagged.getObjectAt(1).toASN1Primitive().getEncoded());
    var verifier = new JcaContentVerifierProviderBuilder().setProvider(new BouncyCastleProvider());
    boolean signed = pkcs10.isSignatureValid(verifier.build(pkcs10.getSubjectPublicKeyInfo()));
    return "tcr " + BodyPartID.getInstance(tagged.getObjectAt(0)).getID() + " " + pkcs10.getSubject() + " "
        + (signed ? "signed" : "forged") + "\n";
  }

  private static String content(TaggedContentInfo content) {
    var type = content.getContentInfo().getContentType();
    return "content " + content.getBodyPartID().getID() + " " + type + "\n";
  }

  private static String other(OtherMsg other) {
    return "other " + other.getBodyPartID().getID() + " " + other.getOtherMsgType() + "\n";
  }
}
