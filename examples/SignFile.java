import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyFactory;
import java.security.MessageDigest;
import java.security.Security;
import java.security.Signature;
import java.security.spec.X509EncodedKeySpec;
import java.util.HexFormat;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.util.Arrays;
import ru.korvel.crypto.pkcs11.PKCS11Wrapper;

/** SignFile PSE FILE: REPLACES the key of the PSE with a new one, and signs the file with it. */
public final class SignFile {
  public static void main(String[] arguments) throws Exception {
    String key = arguments[0];
    byte[] content = Files.readAllBytes(Path.of(arguments[1]));
    Security.addProvider(new BouncyCastleProvider());
    PKCS11Wrapper tarnwell = new PKCS11Wrapper();

    byte[] publicKey = tarnwell.nativeGenerateKeyPair(key, "GOSTR3410-2012-256", "CP-A");
    show("Generated a GOST R 34.10-2012 key", publicKey);

    byte[] hash = MessageDigest.getInstance("GOST3411-2012-256").digest(content);
    show("Hashed " + arguments[1], hash);

    // The hash goes in reversed; the signature comes out as every other implementation takes it.
    byte[] signature = tarnwell.nativeSign(key, Arrays.reverse(hash));
    show("Signed the hash", signature);

    Signature verifier = Signature.getInstance("ECGOST3410-2012-256");
    verifier.initVerify(
        KeyFactory.getInstance("ECGOST3410-2012").generatePublic(new X509EncodedKeySpec(publicKey)));
    verifier.update(content);
    if (!verifier.verify(signature)) {
      throw new IllegalStateException("Bouncy Castle rejects the signature");
    }
    System.out.println("Bouncy Castle verified the signature");
  }

  private static void show(String step, byte[] result) {
    if (result == null) {
      throw new IllegalStateException("this step failed: " + step);
    }
    System.out.printf(
        "%-36s %3d bytes, %s...%n", step, result.length, HexFormat.of().formatHex(result, 0, 16));
  }
}
