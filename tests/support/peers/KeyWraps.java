import org.bouncycastle.crypto.Wrapper;
import org.bouncycastle.crypto.engines.CryptoProWrapEngine;
import org.bouncycastle.crypto.engines.DESedeWrapEngine;
import org.bouncycastle.crypto.engines.GOST28147Engine;
import org.bouncycastle.crypto.engines.GOST28147WrapEngine;
import org.bouncycastle.crypto.engines.RC2WrapEngine;
import org.bouncycastle.crypto.params.KeyParameter;
import org.bouncycastle.crypto.params.ParametersWithSBox;
import org.bouncycastle.crypto.params.ParametersWithUKM;

final class KeyWraps {
  /** RFC 3217. A plain RC2 key has as many effective bits as it has bits. */
  static byte[] unwrap(String cipher, byte[] kek, byte[] wrapped) throws Exception {
    Wrapper wrapper = cipher.equals("RC2") ? new RC2WrapEngine() : new DESedeWrapEngine();
    wrapper.init(false, new KeyParameter(kek));
    return wrapper.unwrap(wrapped, 0, wrapped.length);
  }

  /**
   * RFC 4357, 6.1, or with "CryptoPro" the KEK diversified first (6.3): the encrypted key, then its MAC. The
   * KEK is in the RFC's order.
   */
  static byte[] wrapGost(String scheme, String sboxName, byte[] kek, byte[] ukm, byte[] key) {
    Wrapper wrapper = scheme.equals("CryptoPro") ? new CryptoProWrapEngine() : new GOST28147WrapEngine();
    var sbox = new ParametersWithSBox(new KeyParameter(kek), GOST28147Engine.getSBox(sboxName));
    wrapper.init(true, new ParametersWithUKM(sbox, ukm));
    return wrapper.wrap(key, 0, key.length);
  }
}
