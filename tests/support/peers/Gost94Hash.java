import org.bouncycastle.crypto.digests.GOST3411Digest;
import org.bouncycastle.crypto.engines.GOST28147Engine;

final class Gost94Hash {
  /** GOST R 34.11-94 under an S-box whose eight rows are those of a published one, taken from firstRow on. */
  static byte[] withRotatedRows(String sboxName, int firstRow, byte[] message) {
    byte[] published = GOST28147Engine.getSBox(sboxName);
    byte[] rotated = new byte[published.length];
    for (int i = 0; i < rotated.length; i++) rotated[i] = published[(i + 16 * firstRow) % rotated.length];

    var digest = new GOST3411Digest(rotated);
    digest.update(message, 0, message.length);
    byte[] out = new byte[digest.getDigestSize()];
    digest.doFinal(out, 0);
    return out;
  }
}
