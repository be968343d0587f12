package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Function;
import org.bouncycastle.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.BouncyCastle;
import ru.korvel.KnownPse;
import ru.korvel.PinCaller;
import ru.korvel.Token;

/** Keys made and used on the token's stand-in, and the ways in which that fails. */
class TokenSignTest {
  private static final String KEY = Token.path("key");
  private static final byte[] MESSAGE = "abc".getBytes(UTF_8);
  private static final int CKR_PIN_INCORRECT = 0xA0;
  private static final int CKR_TOKEN_NOT_PRESENT = 0xE0;

  private static Token.Answer answer;
  private static byte[][] parts;

  /** A method, with arguments that it takes on the token. */
  private record Use(String method, Function<PKCS11Wrapper, Object> call) {
    boolean failsFor(PKCS11Wrapper caller) {
      Object[] result = new Object[1];
      standardErrorOf(() -> result[0] = call.apply(caller));
      return result[0] == null || result[0].equals(false);
    }
  }

  /** The methods that log in. */
  private static final Use[] LOGGING_IN = {
      new Use("nativeGenerateKeyPair", caller -> caller.nativeGenerateKeyPair(KEY, "ECGOST3410", "CP-A")),
      new Use("nativeGetPublicKey", caller -> caller.nativeGetPublicKey(KEY)),
      new Use("nativeSign", caller -> caller.nativeSign(KEY, answer.bytes("digest"))),
      new Use("nativeDerive",
          caller -> caller.nativeDerive(KEY, answer.bytes("public_key_info"), answer.bytes("ukm"))),
      new Use("nativePrivateKeyAliases", caller -> caller.nativePrivateKeyAliases(Token.PATH)),
      new Use("nativeReadPSE", caller -> caller.nativeReadPSE(Token.PATH)),
      new Use("nativeReadRawPSE", caller -> caller.nativeReadRawPSE(Token.PATH)),
      new Use("nativeWritePSE",
          caller -> caller.nativeWritePSE(Token.PATH, parts[0], parts[1], parts[2], parts[3])),
      new Use("nativeWriteRawPSE",
          caller -> caller.nativeWriteRawPSE(Token.PATH, parts[0], parts[1], parts[2], parts[3])),
      new Use("nativeErasePSE", caller -> caller.nativeErasePSE(Token.PATH)),
  };

  /** Those that need an earlier login, or none. */
  private static final Use[] NOT_LOGGING_IN = {
      new Use("nativeRenamePrivateKey", caller -> caller.nativeRenamePrivateKey(KEY, "renamed")),
      new Use("nativeCertificateAliases", caller -> caller.nativeCertificateAliases(Token.PATH)),
      new Use("nativeDestroyEntry", caller -> caller.nativeDestroyEntry(KEY)),
  };

  @BeforeAll
  static void readAnswers() throws IOException {
    answer = Token.answers().get(0);
    parts = KnownPse.parts();
  }

  /** A new token that holds one key pair and is not logged in. */
  @BeforeEach
  void prepare() {
    Token.reset();
    Token.importKeyPair("key", answer);
    // A key that has signed stays open until a key changes, and the new token knows none of its sessions.
    assertTrue(new PKCS11Wrapper().nativeDestroyEntry("/nonexistent/none"));
  }

  @Test
  void generatesEachAlgorithmAndBouncyCastleVerifiesTheReversedHashesSignature() throws Exception {
    String[][] rows = {
        {"ECGOST3410", "CP-XB"},
        {"GOSTR3410-2012-256", "CP-A"},
        {"GOSTR3410-2012-256", "TC26-GOSTR3410-2012-256-A"},
        {"GOSTR3410-2012-512", "TC26-GOSTR3410-2012-512-C"},
    };
    PinCaller caller = new PinCaller(Token.PIN);
    for (String[] row : rows) {
      String path = Token.path(row[0] + " " + row[1]);
      byte[] info = caller.nativeGenerateKeyPair(path, row[0], row[1]);
      assertNotNull(info, path);
      byte[] signature = caller.nativeSign(path, Arrays.reverse(BouncyCastle.hash(info, MESSAGE)));
      assertTrue(BouncyCastle.verifies(info, MESSAGE, signature), path);
      assertArrayEquals(info, caller.nativeGetPublicKey(path), path);
    }
    assertEquals(List.of(), caller.errors);
    assertEquals(2 + 2 * rows.length, Token.objects());
  }

  @Test
  void wrongPinSpendsOneLoginAndNoPinNone() {
    record Case(String pin, int logins) {}
    for (Case test : new Case[] {new Case("87654321", 1), new Case(null, 0)}) {
      for (Use use : LOGGING_IN) {
        prepare();
        String message = use.method() + " with PIN " + test.pin();
        PinCaller caller = new PinCaller(test.pin());
        assertTrue(use.failsFor(caller), message);
        assertEquals(List.of(CKR_PIN_INCORRECT), caller.errors, message);
        assertEquals(test.logins(), Token.calls("C_Login"), message);
        assertEquals(test.logins(), Token.wrongPins(), message);
        assertEquals(2, Token.objects(), message);
      }
    }
  }

  @Test
  void absentTokenFailsEveryMethodAndChangesNothing() {
    List<Use> uses = new ArrayList<>(List.of(LOGGING_IN));
    uses.addAll(List.of(NOT_LOGGING_IN));
    for (Use use : uses) {
      prepare();
      // Those that need an earlier login have it.
      assertTrue(new PinCaller(Token.PIN).nativeGetPublicKey(KEY) != null, use.method());
      Token.remove();
      PinCaller caller = new PinCaller(Token.PIN);
      assertTrue(use.failsFor(caller), use.method());
      assertEquals(List.of(CKR_TOKEN_NOT_PRESENT), caller.errors, use.method());

      Token.insert();
      assertEquals(2, Token.objects(), use.method());
      assertArrayEquals(answer.bytes("public_key_info"), caller.nativeGetPublicKey(KEY), use.method());
    }
  }
}
