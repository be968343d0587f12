package ru.korvel.crypto.pkcs11;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.security.KeyPairGenerator;
import java.security.NoSuchAlgorithmException;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.InScratchDirectory;
import ru.korvel.KnownPse;
import ru.korvel.PinCaller;
import ru.korvel.Token;

/** Key agreement on the token's stand-in, with the keys of pkcs11-gost.txt: the last is RFC 7836's. */
class DeriveTest extends InScratchDirectory {
  private static final int CKM_GOSTR3410_DERIVE = 0x1204;
  private static final int CKM_GOSTR3410_12_DERIVE = 0xD4321007;
  /** id-GostR3410-2001-CryptoPro-XchA-ParamSet, another name of the curve of CryptoPro A (RFC 4357). */
  private static final String CURVE_CRYPTOPRO_XCHA = "06072a850302022400";

  private static List<Token.Answer> answers;

  @BeforeAll
  static void readAnswers() throws IOException {
    answers = Token.answers();
  }

  @BeforeEach
  void prepare() throws IOException {
    Token.reset();
  }

  private static byte[] reversed(byte[] bytes) {
    byte[] result = new byte[bytes.length];
    for (int i = 0; i < bytes.length; i++) {
      result[i] = bytes[bytes.length - 1 - i];
    }
    return result;
  }

  /** The call fails: setError hears the error, and the method's own entry, with the reason, comes last. */
  private static void assertFails(
      String what, int error, String reason, String key, byte[] peer, byte[] ukm) {
    PinCaller caller = new PinCaller();
    List<String> lines = standardErrorOf(() -> assertNull(caller.nativeDerive(key, peer, ukm), what));
    String entry = "\\d+:error:55.{6}:lib\\(85\\):nativeDerive:" + reason + ":.*brisel.*";
    assertLinesMatch(List.of(entry), lines.subList(Math.max(lines.size() - 1, 0), lines.size()), what);
    assertEquals(error, caller.getError(), what);
  }

  @Test
  void givesTheReverseOfTheKnownKeyAndKeepsNoCopy() {
    PinCaller caller = new PinCaller();
    for (int i = 0; i < answers.size(); i++) {
      Token.Answer answer = answers.get(i);
      String key = Token.importKeyPair("key" + i, answer);
      byte[] expected = reversed(answer.bytes("derived_value"));
      byte[] ukm = answer.bytes("ukm");
      byte[] longer = Arrays.copyOf(ukm, ukm.length + 8);
      Arrays.fill(longer, ukm.length, longer.length, (byte) 0x5a);
      int objects = Token.objects();

      assertArrayEquals(expected, caller.nativeDerive(key, answer.peerKeyInfo(), ukm), "record " + i);
      assertArrayEquals(expected, caller.nativeDerive(key, answer.peerKeyInfo(), longer), "record " + i);
      assertEquals(objects, Token.objects(), "record " + i);
    }
    assertEquals(0, caller.getError());
    assertEquals(1, Token.calls("C_Login"));
  }

  @Test
  void takesAPeerUnderAnotherNameOfTheCurve() {
    PinCaller caller = new PinCaller();
    // The 2001 and 2012-256 keys on CryptoPro A.
    for (int i = 0; i < 2; i++) {
      Token.Answer answer = answers.get(i);
      String key = Token.importKeyPair("key" + i, answer);
      String peer = HexFormat.of().formatHex(answer.peerKeyInfo());
      byte[] renamed =
          HexFormat.of().parseHex(peer.replace(answer.fields().get("curve"), CURVE_CRYPTOPRO_XCHA));
      assertArrayEquals(reversed(answer.bytes("derived_value")),
          caller.nativeDerive(key, renamed, answer.bytes("ukm")), "record " + i);
    }
  }

  @Test
  void refusesAShortUkmAndPeersThatDoNotFitBeforeTheTokenSeesThem() throws NoSuchAlgorithmException {
    Token.Answer answer = answers.get(1);
    String key = Token.importKeyPair("key", answer);
    byte[] peer = answer.peerKeyInfo();
    byte[] ukm = answer.bytes("ukm");
    byte[] offTheCurve = peer.clone();
    offTheCurve[offTheCurve.length - 1] ^= 1;
    KeyPairGenerator rsa = KeyPairGenerator.getInstance("RSA");
    rsa.initialize(1024);

    record Case(String what, byte[] peer, byte[] ukm, String reason) {}
    Case[] cases = {
        new Case("a UKM of 7 bytes", peer, Arrays.copyOf(ukm, 7), "unknown parameters"),
        new Case("a peer on TC26 A", answers.get(2).peerKeyInfo(), ukm, "internal error"),
        new Case("a 512-bit peer", answers.get(3).peerKeyInfo(), ukm, "internal error"),
        new Case("an RSA peer", rsa.generateKeyPair().getPublic().getEncoded(), ukm, "internal error"),
        new Case("a point off the curve", offTheCurve, ukm, "internal error"),
        new Case("a cut SubjectPublicKeyInfo", Arrays.copyOf(peer, peer.length - 1), ukm, "internal error"),
    };
    for (Case test : cases) {
      assertFails(test.what(), 5, test.reason(), key, test.peer(), test.ukm());
    }
    assertEquals(0, Token.calls("C_DeriveKey"));
  }

  @Test
  void aKeyWithoutTheMechanismFailsWith0x70() throws IOException {
    Token.Answer answer = answers.get(1);
    byte[] peer = answer.peerKeyInfo();
    byte[] ukm = answer.bytes("ukm");
    String pse = KnownPse.copyInto(directory);
    assertNotNull(new PinCaller().nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A"));
    assertFails("a key in a PSE", 0x70, "unsupported mechamism", pse, peer, ukm);

    Token.withhold(CKM_GOSTR3410_DERIVE, CKM_GOSTR3410_12_DERIVE);
    String key = Token.importKeyPair("key", answer);
    assertFails("a token without the mechanism", 0x70, "unsupported mechamism", key, peer, ukm);
    assertEquals(0, Token.calls("C_DeriveKey"));
  }
}
