package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;
import static ru.korvel.crypto.pkcs11.PseSignTest.Family.CRYPTOPRO;
import static ru.korvel.crypto.pkcs11.PseSignTest.Family.TC26_256;
import static ru.korvel.crypto.pkcs11.PseSignTest.Family.TC26_512;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.EnumSet;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;
import ru.korvel.BouncyCastle;
import ru.korvel.InScratchDirectory;
import ru.korvel.KnownPse;
import ru.korvel.crypto.rand.TrueRandomNumberGenerator;
import ru.korvel.io.TokenFile;

/** Keys in a PSE on disk, in a JVM that has no card, as on a machine with no hardware at all. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class PseSignTest extends InScratchDirectory {
  private static final byte[] MESSAGE = "abc".getBytes(UTF_8);
  private static final int CKR_MECHANISM_PARAM_INVALID = 0x71;

  enum Family { CRYPTOPRO, TC26_256, TC26_512 }

  /** A name of a parameter set, and the curve that it names (RFC 4357, 10.8; RFC 7836, appendix A). */
  private record Curve(String name, String oid, Family family) {}

  private static final Curve[] CURVES = {
      new Curve("CP-A", "1.2.643.2.2.35.1", CRYPTOPRO),
      new Curve("CP-B", "1.2.643.2.2.35.2", CRYPTOPRO),
      new Curve("CP-C", "1.2.643.2.2.35.3", CRYPTOPRO),
      new Curve("CP-XA", "1.2.643.2.2.36.0", CRYPTOPRO),
      new Curve("CP-XB", "1.2.643.2.2.36.1", CRYPTOPRO),
      new Curve("GOSTR3410-2012-256-A", "1.2.643.2.2.35.1", CRYPTOPRO),
      new Curve("GOSTR3410-2012-256-B", "1.2.643.2.2.35.2", CRYPTOPRO),
      new Curve("GOSTR3410-2012-256-C", "1.2.643.2.2.35.3", CRYPTOPRO),
      new Curve("GOSTR3410-2012-256-XA", "1.2.643.2.2.36.0", CRYPTOPRO),
      new Curve("GOSTR3410-2012-256-XB", "1.2.643.2.2.36.1", CRYPTOPRO),
      new Curve("TC26-GOSTR3410-2012-256-A", "1.2.643.7.1.2.1.1.1", TC26_256),
      new Curve("TC26-GOSTR3410-2012-256-B", "1.2.643.7.1.2.1.1.2", TC26_256),
      new Curve("TC26-GOSTR3410-2012-256-C", "1.2.643.7.1.2.1.1.3", TC26_256),
      new Curve("TC26-GOSTR3410-2012-256-D", "1.2.643.7.1.2.1.1.4", TC26_256),
      new Curve("GOSTR3410-2012-512-A", "1.2.643.7.1.2.1.2.1", TC26_512),
      new Curve("GOSTR3410-2012-512-B", "1.2.643.7.1.2.1.2.2", TC26_512),
      new Curve("GOSTR3410-2012-512-C", "1.2.643.7.1.2.1.2.3", TC26_512),
      new Curve("TC26-GOSTR3410-2012-512-A", "1.2.643.7.1.2.1.2.1", TC26_512),
      new Curve("TC26-GOSTR3410-2012-512-B", "1.2.643.7.1.2.1.2.2", TC26_512),
      new Curve("TC26-GOSTR3410-2012-512-C", "1.2.643.7.1.2.1.2.3", TC26_512),
  };

  /** A name of an algorithm, its object identifier, and the curves that it may use (RFC 9215, 3). */
  private record Algorithm(String name, String oid, EnumSet<Family> families) {}

  private static final Algorithm[] ALGORITHMS = {
      new Algorithm("ECGOST3410", "1.2.643.2.2.19", EnumSet.of(CRYPTOPRO)),
      new Algorithm("GOSTR3410-2012-256", "1.2.643.7.1.1.1.1", EnumSet.of(CRYPTOPRO, TC26_256)),
      new Algorithm("GOSTR3410-2012-512", "1.2.643.7.1.1.1.2", EnumSet.of(TC26_512)),
  };

  private String pse;

  @BeforeAll
  static void noCard() {
    assertFalse(new TrueRandomNumberGenerator().available(), "a card is there");
  }

  @BeforeEach
  void makePse() throws IOException {
    pse = KnownPse.copyInto(directory);
  }

  /** Every file of the PSE, with its content. */
  private Map<String, String> files() throws IOException {
    Map<String, String> files = new TreeMap<>();
    for (String name : new String[] {"", "keys/"}) {
      String[] names = Files.isDirectory(Path.of(pse, name)) ? new TokenFile(pse + "/" + name).list() : null;
      for (String file : names == null ? new String[0] : names) {
        Path path = Path.of(pse, name + file);
        files.put(
            name + file, Files.isDirectory(path) ? "" : HexFormat.of().formatHex(Files.readAllBytes(path)));
      }
    }
    return files;
  }

  /** The failure's own entry, the last line that it prints. */
  private static void assertEndsWithEntry(String reason, List<String> lines, String message) {
    String entry = "\\d+:error:55.{6}:lib\\(85\\):nativeGenerateKeyPair:" + reason + ":.*brisel.*";
    assertLinesMatch(List.of(entry), lines.subList(Math.max(lines.size() - 1, 0), lines.size()), message);
  }

  @Test
  void generatesOnEveryCurveOfTheAlgorithmAndRefusesAnyOther() throws Exception {
    PKCS11Wrapper wrapper = new PKCS11Wrapper();
    for (Algorithm algorithm : ALGORITHMS) {
      for (Curve curve : CURVES) {
        String message = algorithm.name() + " on " + curve.name();
        if (algorithm.families().contains(curve.family())) {
          byte[] info = wrapper.nativeGenerateKeyPair(pse, algorithm.name(), curve.name());
          assertNotNull(info, message);
          assertEquals(algorithm.oid(),
              SubjectPublicKeyInfo.getInstance(info).getAlgorithm().getAlgorithm().getId(), message);
          assertEquals(curve.oid(), BouncyCastle.curveOf(info), message);
          byte[] signature = wrapper.nativeSign(pse, Arrays.reverse(BouncyCastle.hash(info, MESSAGE)));
          assertTrue(BouncyCastle.verifies(info, MESSAGE, signature), message);
          assertArrayEquals(info, wrapper.nativeGetPublicKey(pse), message);
        } else {
          Map<String, String> before = files();
          List<String> lines = standardErrorOf(
              () -> assertNull(wrapper.nativeGenerateKeyPair(pse, algorithm.name(), curve.name()), message));
          assertEquals(CKR_MECHANISM_PARAM_INVALID, wrapper.getError(), message);
          assertEndsWithEntry("unknown parameters", lines, message);
          assertEquals(before, files(), message);
        }
      }
    }
  }

  @Test
  void namesDifferingInCaseAreUnknown() throws IOException {
    Map<String, String> before = files();
    record Row(String algorithm, String parameters, String reason) {}
    Row[] rows = {
        new Row("ecgost3410", "CP-A", "unknown or usupportedalgorithm"),
        new Row("ECGOST3410", "cp-a", "unknown parameters"),
    };
    for (Row row : rows) {
      PKCS11Wrapper wrapper = new PKCS11Wrapper();
      List<String> lines = standardErrorOf(
          () -> assertNull(wrapper.nativeGenerateKeyPair(pse, row.algorithm(), row.parameters())));
      assertEquals(CKR_MECHANISM_PARAM_INVALID, wrapper.getError(), row.algorithm());
      assertEndsWithEntry(row.reason(), lines, row.algorithm());
    }
    assertEquals(before, files());
  }

  /** First: once a PSE has started the random-number generator, it serves the whole process. */
  @Test
  @Order(1)
  void withoutRandomStateGeneratesNothing() throws IOException {
    Files.delete(Path.of(pse, "rand.opq"));
    Map<String, String> before = files();
    PKCS11Wrapper wrapper = new PKCS11Wrapper();
    // It fails rather than wait for entropy from a card or a terminal, which would never come.
    List<String> lines =
        standardErrorOf(() -> assertNull(wrapper.nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A")));
    assertEquals(5, wrapper.getError());
    assertEndsWithEntry(".*", lines, "without rand.opq");
    assertEquals(before, files());
  }
}
