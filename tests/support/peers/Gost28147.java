import org.bouncycastle.crypto.digests.GOST3411Digest;
import org.bouncycastle.crypto.engines.GOST28147Engine;
import org.bouncycastle.crypto.params.KeyParameter;
import org.bouncycastle.crypto.params.ParametersWithSBox;

final class Gost28147 {
  /** One block under Bouncy Castle's own copy of an S-box, whose eight rows are taken from firstRow on. */
  static byte[] encryptWithRotatedRows(String sboxName, int firstRow, byte[] key, byte[] block) {
    byte[] published = GOST28147Engine.getSBox(sboxName);
    byte[] rotated = new byte[published.length];
    for (int i = 0; i < rotated.length; i++) rotated[i] = published[(i + 16 * firstRow) % rotated.length];

    var engine = new GOST28147Engine();
    engine.init(true, new ParametersWithSBox(new KeyParameter(key), rotated));
    byte[] out = new byte[block.length];
    engine.processBlock(block, 0, out, 0);
    return out;
  }

  /** GOST R 34.11-94 from a start vector, for which Bouncy Castle has only a private field. */
  static byte[] hashFrom(String sboxName, byte[] startVector, byte[] message) throws Exception {
    var digest = new GOST3411Digest(GOST28147Engine.getSBox(sboxName));
    var chainingValue = GOST3411Digest.class.getDeclaredField("H");
    chainingValue.setAccessible(true);
    chainingValue.set(digest, startVector);

    digest.update(message, 0, message.length);
    byte[] out = new byte[digest.getDigestSize()];
    digest.doFinal(out, 0);
    return out;
  }
}
