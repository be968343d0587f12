package ru.korvel.crypto.pkcs11;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.nio.file.Files;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.InScratchDirectory;
import ru.korvel.PinCaller;
import ru.korvel.Token;

/** An alias is the id of a key or certificate on the token, without the prefix and the module. */
class AliasesTest extends InScratchDirectory {
  private final PinCaller caller = new PinCaller();

  @BeforeEach
  void prepare() throws IOException {
    Token.reset();
  }

  @Test
  void privateKeysAreListedByIdsThatNameThemAgainAfterALogin() throws IOException {
    List<Token.Answer> answers = Token.answers();
    Map<String, byte[]> publicKeys = Map.of("key", answers.get(0).bytes("public_key_info"), "2",
        answers.get(1).bytes("public_key_info"), "keys/ключ", answers.get(2).bytes("public_key_info"));
    Token.importKeyPair("key", answers.get(0));
    Token.importKeyPair("2", answers.get(1));
    // The token's listing writes every separator as a slash, which a path takes for a backslash.
    Token.importKeyPair("keys\\ключ", answers.get(2));

    for (String path : List.of(Token.PATH, Token.PATH + "\\keys", "pkcs11:/gosttoken/")) {
      String[] aliases = caller.nativePrivateKeyAliases(path);
      assertNotNull(aliases, path);
      assertEquals(publicKeys.keySet(), Set.of(aliases), path);
    }
    for (Map.Entry<String, byte[]> key : publicKeys.entrySet()) {
      assertArrayEquals(key.getValue(), caller.nativeGetPublicKey(Token.path(key.getKey())), key.getKey());
    }
    assertNull(caller.nativeCertificateAliases(Token.PATH));
    assertEquals(1, Token.calls("C_Login"));
    assertEquals(List.of(), caller.errors);
  }

  @Test
  void localDirectoryFailsAtItsFirstNameAndAMissingOneIsEmpty() throws IOException {
    Files.createFile(directory.resolve("file"));
    String[] methods = {"nativePrivateKeyAliases", "nativeCertificateAliases"};
    for (String method : methods) {
      boolean keys = method.equals("nativePrivateKeyAliases");
      caller.errors.clear();
      List<String> lines =
          standardErrorOf(()
                              -> assertNull(keys ? caller.nativePrivateKeyAliases(directory.toString())
                                                 : caller.nativeCertificateAliases(directory.toString())));
      String entry = "\\d+:error:55.{6}:lib\\(85\\):%s:internal error:.*brisel.*";
      assertLinesMatch(
          List.of(String.format(entry, "tokenFileList"), String.format(entry, method)), lines, method);
      assertEquals(List.of(5), caller.errors, method);

      String missing = directory + "/missing";
      assertEquals(List.of(),
          standardErrorOf(()
                              -> assertNull(keys ? caller.nativePrivateKeyAliases(missing)
                                                 : caller.nativeCertificateAliases(missing))),
          method);
    }
  }
}
