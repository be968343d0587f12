import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.spec.PKCS8EncodedKeySpec;
import org.bouncycastle.cms.CMSEnvelopedData;
import org.bouncycastle.cms.KeyAgreeRecipientInformation;
import org.bouncycastle.cms.Recipient;
import org.bouncycastle.cms.RecipientInformation;
import org.bouncycastle.cms.jcajce.JceKeyAgreeEnvelopedRecipient;
import org.bouncycastle.cms.jcajce.JceKeyTransEnvelopedRecipient;
import org.bouncycastle.jce.provider.BouncyCastleProvider;

/** CMS envelopedData (RFC 5652, 6; RFC 4490) opened by Bouncy Castle's CMS classes. */
final class Envelopes {
  private static final BouncyCastleProvider provider = new BouncyCastleProvider();

  /**
   * The content of the message for its first recipient, key transport or key agreement, under the private
   * key in PKCS #8 of the JCA family ("ECGOST3410", "ECGOST3410-2012" or "RSA").
   */
  static byte[] open(String family, byte[] pkcs8, byte[] message) throws Exception {
    PrivateKey key = KeyFactory.getInstance(family, provider).generatePrivate(new PKCS8EncodedKeySpec(pkcs8));
    RecipientInformation recipient =
        new CMSEnvelopedData(message).getRecipientInfos().getRecipients().iterator().next();
    Recipient opener = recipient instanceof KeyAgreeRecipientInformation
        ? new JceKeyAgreeEnvelopedRecipient(key).setProvider(provider)
        : new JceKeyTransEnvelopedRecipient(key).setProvider(provider);
    return recipient.getContent(opener);
  }
}
