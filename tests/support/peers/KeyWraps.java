import org.bouncycastle.crypto.Wrapper;
import org.bouncycastle.crypto.engines.DESedeWrapEngine;
import org.bouncycastle.crypto.engines.RC2WrapEngine;
import org.bouncycastle.crypto.params.KeyParameter;

final class KeyWraps {
  /** RFC 3217. A plain RC2 key has as many effective bits as it has bits. */
  static byte[] unwrap(String cipher, byte[] kek, byte[] wrapped) throws Exception {
    Wrapper wrapper = cipher.equals("RC2") ? new RC2WrapEngine() : new DESedeWrapEngine();
    wrapper.init(false, new KeyParameter(kek));
    return wrapper.unwrap(wrapped, 0, wrapped.length);
  }
}
