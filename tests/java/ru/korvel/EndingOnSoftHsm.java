package ru.korvel;

import java.io.ByteArrayOutputStream;
import java.util.Arrays;
import ru.korvel.crypto.pkcs11.PKCS11Wrapper;
import ru.korvel.crypto.rand.TrueRandomNumberGenerator;

/**
 * A program that uses both libraries while it is logged in to SoftHSM with the PIN named second, and then
 * ends in the way named first.
 */
public final class EndingOnSoftHsm {
  /** The first token of SoftHSM, which the dynamic loader finds. */
  private static final String TOKEN = "pkcs11:\\softhsm2";

  private EndingOnSoftHsm() {}

  public static void main(String[] arguments) throws Exception {
    String pin = arguments[1];
    PKCS11Wrapper wrapper = new PKCS11Wrapper() {
      @Override
      protected char[] callback() {
        return pin.toCharArray();
      }
    };
    byte[][] parts = KnownPse.parts();
    ByteArrayOutputStream image = new ByteArrayOutputStream();
    for (byte[] part : parts) {
      image.write(part);
    }
    Probe.setCard(0, 0);

    // The write logs in, and the login lasts until the end.
    if (!wrapper.nativeWriteRawPSE(TOKEN, parts[0], parts[1], parts[2], parts[3])
        || !Arrays.equals(image.toByteArray(), wrapper.nativeReadRawPSE(TOKEN))
        || !new TrueRandomNumberGenerator().nextBytes(new byte[4096])) {
      throw new AssertionError("setError " + wrapper.getError());
    }
    switch (arguments[0]) {
      case "ReturnFromMain": break;
      case "SystemExit": System.exit(0); break;
      default: throw new IllegalArgumentException(arguments[0]);
    }
  }
}
