package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.US_ASCII;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import org.bouncycastle.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.BouncyCastle;
import ru.korvel.InScratchDirectory;
import ru.korvel.KnownPse;
import ru.korvel.PinCaller;
import ru.korvel.Token;
import ru.korvel.io.TokenFile;
import ru.korvel.io.TokenFileOutputStream;

/** A key that has signed stays open for the next signature, which must still be the key at its path. */
class KeyCacheTest extends InScratchDirectory {
  private static final String KEY = Token.path("key");
  /** The same key: a slash may stand for each backslash. */
  private static final String KEY_SPELT_OTHERWISE = "pkcs11:/gosttoken/key";
  private static final byte[] MESSAGE = "abc".getBytes(US_ASCII);

  private static Token.Answer cryptoProA;
  private static Token.Answer tc26A;
  private static Token.Answer large;

  /** Gives the token's PIN, and keeps the threads that asked for it and what it was told. */
  private static class Caller extends PinCaller {
    final List<Thread> asked = Collections.synchronizedList(new ArrayList<>());

    @Override
    protected char[] callback() {
      asked.add(Thread.currentThread());
      return super.callback();
    }
  }

  @BeforeAll
  static void readAnswers() throws IOException {
    List<Token.Answer> answers = Token.answers();
    cryptoProA = answers.get(1);
    tc26A = answers.get(2);
    large = answers.get(3);
  }

  @BeforeEach
  void startToken() {
    restart();
  }

  /** A new token, and no key open. */
  private void restart() {
    Token.reset();
    // Any change of a key closes the open ones, of which the new token knows nothing.
    assertTrue(new PKCS11Wrapper().nativeDestroyEntry(directory + "/none"));
  }

  /** A PSE without a key, in a directory of its own. */
  private String makePse(String name) throws IOException {
    return KnownPse.copyInto(Files.createDirectories(directory.resolve(name)));
  }

  /** What nativeSign takes for the key: the message's hash, reversed. */
  private static byte[] hashFor(byte[] publicKeyInfo) {
    return Arrays.reverse(BouncyCastle.hash(publicKeyInfo, MESSAGE));
  }

  private static boolean verifies(byte[] publicKeyInfo, byte[] signature) throws Exception {
    return BouncyCastle.verifies(publicKeyInfo, MESSAGE, signature);
  }

  /** Signs the message, and has Bouncy Castle verify it with the public key. */
  private static void assertSigns(PKCS11Wrapper caller, String path, byte[] publicKeyInfo) throws Exception {
    byte[] signature = caller.nativeSign(path, hashFor(publicKeyInfo));
    assertNotNull(signature, path);
    assertTrue(verifies(publicKeyInfo, signature), path);
  }

  @Test
  void reinsertedTokenAsksTheNextSignerOnceForThePin() throws Exception {
    // The next signer may be on another thread, while the first one lives on.
    for (boolean onAnotherThread : new boolean[] {false, true}) {
      String message = onAnotherThread ? "on another thread" : "on the same thread";
      restart();
      Token.importKeyPair("key", cryptoProA);
      Caller first = new Caller();
      byte[] publicKey = first.nativeGetPublicKey(KEY);
      assertSigns(first, KEY, publicKey);

      Token.remove();
      Token.insert();
      Caller next = new Caller();
      byte[][] signature = new byte[1][];
      Runnable sign = () -> signature[0] = next.nativeSign(KEY, hashFor(publicKey));
      Thread signer = new Thread(sign, "signer");
      if (onAnotherThread) {
        signer.start();
        signer.join();
      } else {
        sign.run();
      }
      assertNotNull(signature[0], message);
      assertTrue(verifies(publicKey, signature[0]), message);
      assertEquals(List.of(onAnotherThread ? signer : Thread.currentThread()), next.asked, message);
      assertEquals(1, first.asked.size(), message);
      assertEquals(2, Token.calls("C_Login"), message);
      assertEquals(0, Token.wrongPins(), message);
    }
  }

  @Test
  void keyOfAnotherTokenUnderTheSameIdSignsOnlyOnceItIsOpenedAnew() throws Exception {
    Token.importKeyPair("key", cryptoProA);
    Caller caller = new Caller();
    byte[] before = caller.nativeGetPublicKey(KEY);
    assertSigns(caller, KEY, before);

    Token.swap();
    Token.importKeyPair("key", tc26A);
    byte[] after = tc26A.bytes("public_key_info");
    // The open key must refuse the other one, and here nothing can open the key anew.
    Token.failCall(1, Token.CKR_DEVICE_ERROR, "C_GetMechanismList");
    assertNull(caller.nativeSign(KEY, hashFor(before)));
    assertTrue(Token.stopFailing(), "the key was opened anew");

    byte[] signature = caller.nativeSign(KEY, hashFor(after));
    assertNotNull(signature);
    assertTrue(verifies(after, signature));
    assertFalse(verifies(before, signature));
    assertArrayEquals(after, caller.nativeGetPublicKey(KEY));
    assertEquals(2, caller.asked.size(), "one PIN for each token");
  }

  @Test
  void signatureThatTheTokenRefusesIsNotTriedAgainAndClosesTheKey() throws Exception {
    Token.importKeyPair("key", cryptoProA);
    Caller caller = new Caller();
    byte[] publicKey = caller.nativeGetPublicKey(KEY);
    assertSigns(caller, KEY, publicKey);

    int searches = Token.calls("C_FindObjectsInit");
    caller.errors.clear();
    Token.failCall(1, Token.CKR_DEVICE_ERROR, "C_Sign");
    assertNull(caller.nativeSign(KEY, hashFor(publicKey)));
    assertTrue(Token.stopFailing());
    assertEquals(List.of(Token.CKR_DEVICE_ERROR), caller.errors);
    assertEquals(searches, Token.calls("C_FindObjectsInit"), "the key was opened anew");

    assertSigns(caller, KEY, publicKey);
    assertTrue(Token.calls("C_FindObjectsInit") > searches, "the key stayed open");
    assertEquals(1, caller.asked.size());
  }

  @Test
  void hashOfAnotherLengthIsRefusedWithoutAPinAndLeavesTheKeyOpen() throws Exception {
    record Key(String path, byte[] publicKey, int... wrongLengths) {}
    Key[] keys = {
        new Key(Token.importKeyPair("key", cryptoProA), cryptoProA.bytes("public_key_info"), 31, 33, 64),
        new Key(Token.importKeyPair("large", large), large.bytes("public_key_info"), 63, 65, 32),
    };
    Caller caller = new Caller();
    for (int length : new int[] {0, 1, 31, 33, 63, 65, 128}) {
      assertRefused(caller, KEY, length);
    }
    for (Key key : keys) {
      assertSigns(caller, key.path(), key.publicKey());
    }
    assertEquals(1, caller.asked.size());

    // The keys are open now. One opened anew would be looked for on the token, and may need a PIN.
    for (boolean reinserted : new boolean[] {false, true}) {
      if (reinserted) {
        Token.remove();
        Token.insert();
      }
      for (Key key : keys) {
        for (int length : key.wrongLengths()) {
          assertRefused(caller, key.path(), length);
        }
      }
      int searches = Token.calls("C_FindObjectsInit");
      for (Key key : keys) {
        assertSigns(caller, key.path(), key.publicKey());
      }
      if (reinserted) {
        assertEquals(2, caller.asked.size());
      } else {
        assertEquals(searches, Token.calls("C_FindObjectsInit"), "the refused hashes closed a key");
      }
    }
  }

  /** Refused before the token is asked anything. */
  private static void assertRefused(Caller caller, String path, int length) {
    String message = path + " with " + length + " bytes";
    int asked = caller.asked.size();
    int calls = Token.calls("");
    caller.errors.clear();
    List<String> lines =
        standardErrorOf(() -> assertNull(caller.nativeSign(path, new byte[length]), message));
    assertLinesMatch(List.of("\\d+:error:55.{6}:lib\\(85\\):nativeSign:internal error:.*brisel.*"),
        lines.subList(Math.max(lines.size() - 1, 0), lines.size()), message);
    assertEquals(List.of(5), caller.errors, message);
    assertEquals(asked, caller.asked.size(), message);
    assertEquals(calls, Token.calls(""), message);
  }

  /**
   * A key that has signed: {@code publicKey}, at {@code path}. In a PSE {@code earlier} is what the key file
   * held before, which was the key {@code earlierPublicKey}.
   */
  private record Place(Caller caller, String path, byte[] publicKey, String keyFile, byte[] earlier,
      byte[] earlierPublicKey) {}

  /** Changes the key at a path that has signed, through another spelling of that path. */
  private interface Change {
    /** @return the public key that is now at the path, or null when there is none */
    byte[] apply(Place place) throws Exception;
  }

  private Place onToken(Caller caller) {
    Token.importKeyPair("key", cryptoProA);
    return new Place(caller, KEY, caller.nativeGetPublicKey(KEY), null, null, null);
  }

  private Place inPse(Caller caller, String name) throws IOException {
    String pse = makePse(name);
    String keyFile = pse + "/keys/00000001.key";
    byte[] earlierPublicKey = caller.nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A");
    byte[] earlier = Files.readAllBytes(Path.of(keyFile));
    byte[] publicKey = caller.nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A");
    return new Place(caller, pse, publicKey, keyFile, earlier, earlierPublicKey);
  }

  @Test
  void changeOfAnyKeyLeavesNoKeyOpen() throws Exception {
    record Row(String change, boolean onToken, Change how) {}
    Row[] rows = {
        new Row("regenerating on the token", true,
            place -> place.caller().nativeGenerateKeyPair(KEY_SPELT_OTHERWISE, "GOSTR3410-2012-256", "CP-A")),
        new Row("renaming on the token", true,
            place -> {
              assertTrue(place.caller().nativeRenamePrivateKey(KEY_SPELT_OTHERWISE, "moved"));
              return null;
            }),
        new Row("regenerating in a PSE", false,
            place -> place.caller().nativeGenerateKeyPair(place.path() + "/", "GOSTR3410-2012-256", "CP-A")),
        new Row("destroying the key file", false,
            place -> {
              assertTrue(place.caller().nativeDestroyEntry(place.keyFile()));
              return null;
            }),
        new Row("erasing the PSE", false,
            place -> {
              assertTrue(place.caller().nativeErasePSE(place.path() + "/"));
              return null;
            }),
        new Row("deleting the key file", false,
            place -> {
              assertTrue(new TokenFile(place.keyFile()).delete());
              return null;
            }),
        new Row("writing the key file", false,
            place -> {
              try (OutputStream file = new TokenFileOutputStream(place.keyFile(), true)) {
                file.write(place.earlier());
              }
              return place.earlierPublicKey();
            }),
    };
    for (int i = 0; i < rows.length; i++) {
      Row row = rows[i];
      restart();
      Caller caller = new Caller();
      Place place = row.onToken() ? onToken(caller) : inPse(caller, "pse" + i);
      assertNotNull(place.publicKey(), row.change());
      assertSigns(caller, place.path(), place.publicKey());

      byte[] publicKey = row.how().apply(place);
      byte[] signature = caller.nativeSign(place.path(), hashFor(place.publicKey()));
      if (publicKey == null) {
        assertNull(signature, row.change());
      } else {
        assertNotNull(signature, row.change());
        assertTrue(verifies(publicKey, signature), row.change());
        assertFalse(verifies(place.publicKey(), signature), row.change());
      }
    }
  }
}
