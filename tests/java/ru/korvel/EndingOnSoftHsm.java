package ru.korvel;

import java.io.ByteArrayOutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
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
    byte[][] parts = new byte[4][];
    ByteArrayOutputStream image = new ByteArrayOutputStream();
    List<String> names = List.of("mk.db3", "masks.db3", "kek.opq", "rand.opq");
    for (int i = 0; i < parts.length; i++) {
      parts[i] = Files.readAllBytes(Path.of(System.getProperty("tarnwell.data"), "pse", names.get(i)));
      image.write(parts[i]);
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
