package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.function.Function;
import java.util.stream.Stream;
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
import ru.korvel.PinCaller;
import ru.korvel.Token;

/** A whole PSE read, written and erased, in a directory and on the token's stand-in. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class PseMethodsTest extends InScratchDirectory {
  private static final byte[] MESSAGE = "abc".getBytes(UTF_8);
  private static final int NOT_A_TOKEN_ERROR = 5;

  /** The known PSE's parts, in the order of the arguments. */
  private static byte[][] parts;

  private String pse;

  @BeforeAll
  static void readPse() throws IOException {
    parts = KnownPse.parts();
  }

  /** A new token without a PSE, and the known PSE in a directory. */
  @BeforeEach
  void prepare() throws IOException {
    Token.reset();
    pse = KnownPse.copyInto(directory);
  }

  private static byte[] join(byte[]... pieces) {
    ByteArrayOutputStream image = new ByteArrayOutputStream();
    for (byte[] piece : pieces) {
      image.writeBytes(piece);
    }
    return image.toByteArray();
  }

  /** Cuts an image of a PSE like the known one into its parts: the image carries no lengths. */
  private static byte[][] split(byte[] image) {
    assertNotNull(image);
    assertEquals(join(parts).length, image.length);
    byte[][] pieces = new byte[parts.length][];
    for (int i = 0, start = 0; i < parts.length; start += parts[i].length, i++) {
      pieces[i] = Arrays.copyOfRange(image, start, start + parts[i].length);
    }
    return pieces;
  }

  private static byte[] altered(byte[] part) {
    byte[] other = part.clone();
    for (int i = 0; i < other.length; i++) {
      other[i] ^= (byte) 0x5A;
    }
    return other;
  }

  private byte[] randomStateOnDisk() throws IOException {
    return Files.readAllBytes(Path.of(pse, "rand.opq"));
  }

  /** Makes the call, which must fail, and returns what it printed. */
  private static List<String> failureOf(Function<PinCaller, Object> call, PinCaller caller, String message) {
    Object[] result = new Object[1];
    List<String> lines = standardErrorOf(() -> result[0] = call.apply(caller));
    assertTrue(result[0] == null || result[0].equals(false), message + " succeeded");
    return lines;
  }

  /** The last line is the method's own entry, with the reason. */
  private static void assertEndsWithEntry(String entry, List<String> lines, String message) {
    String line = "\\d+:error:55.{6}:lib\\(85\\):" + entry + ":.*brisel.*";
    assertLinesMatch(List.of(line), lines.subList(Math.max(lines.size() - 1, 0), lines.size()), message);
  }

  /** First: only the open that starts the random-number generator of the process renews the state. */
  @Test
  @Order(1)
  void readsOfADirectoryGiveItsRandomStateAndFailWithoutIt() throws IOException {
    PinCaller caller = new PinCaller();
    byte[] stored = randomStateOnDisk();
    assertArrayEquals(join(parts), caller.nativeReadRawPSE(pse));
    assertArrayEquals(stored, randomStateOnDisk());

    byte[] image = caller.nativeReadPSE(pse);
    byte[] renewed = randomStateOnDisk();
    assertFalse(Arrays.areEqual(stored, renewed), "the open did not renew the state");
    assertArrayEquals(join(parts[0], parts[1], parts[2], renewed), image);

    Files.delete(Path.of(pse, "rand.opq"));
    record Read(String method, Function<PinCaller, Object> call) {}
    Read[] reads = {
        new Read("nativeReadPSE", reader -> reader.nativeReadPSE(pse)),
        new Read("nativeReadRawPSE", reader -> reader.nativeReadRawPSE(pse)),
    };
    for (Read read : reads) {
      PinCaller reader = new PinCaller();
      List<String> lines = failureOf(read.call(), reader, read.method());
      // The raw read reports as the read that checks.
      assertEndsWithEntry("nativeReadPSE:PSE not found or corrupted", lines, read.method());
      assertEquals(List.of(NOT_A_TOKEN_ERROR), reader.errors, read.method());
      assertFalse(Files.exists(Path.of(pse, "rand.opq")), read.method());
    }
  }

  @Test
  void rawWriteStoresTheGivenPartAndLeavesTheOthersAsStored() throws IOException {
    PinCaller caller = new PinCaller();
    for (String place : new String[] {pse, Token.PATH}) {
      for (int given = 0; given < parts.length; given++) {
        String message = place + " given " + KnownPse.PARTS.get(given);
        assertTrue(caller.nativeWriteRawPSE(place, parts[0], parts[1], parts[2], parts[3]), message);
        byte[][] arguments = new byte[parts.length][];
        arguments[given] = altered(parts[given]);
        assertTrue(
            caller.nativeWriteRawPSE(place, arguments[0], arguments[1], arguments[2], arguments[3]), message);

        byte[][] expected = parts.clone();
        expected[given] = arguments[given];
        assertArrayEquals(join(expected), caller.nativeReadRawPSE(place), message);
      }
    }
    assertEquals(parts.length, Token.objects(), "a part was left twice");
    assertEquals(List.of(), caller.errors);
  }

  @Test
  void failedWriteToTheTokenLeavesItsPseAsItWas() {
    byte[] otherKek = altered(parts[2]);
    record Write(String name, boolean creationFails, int error, Function<PinCaller, Object> call) {}
    Write[] writes = {
        new Write("a checked write without masks", false, NOT_A_TOKEN_ERROR,
            caller -> caller.nativeWritePSE(Token.PATH, parts[0], null, parts[2], parts[3])),
        new Write("a raw write", true, Token.CKR_DEVICE_ERROR,
            caller -> caller.nativeWriteRawPSE(Token.PATH, parts[0], parts[1], otherKek, parts[3])),
        // It would store a new random state.
        new Write("a checked write", true, Token.CKR_DEVICE_ERROR,
            caller -> caller.nativeWritePSE(Token.PATH, parts[0], parts[1], parts[2], parts[3])),
    };
    for (Write write : writes) {
      Token.reset();
      PinCaller caller = new PinCaller();
      assertTrue(caller.nativeWriteRawPSE(Token.PATH, parts[0], parts[1], parts[2], parts[3]), write.name());
      if (write.creationFails()) {
        Token.failCall(1, Token.CKR_DEVICE_ERROR, "C_CreateObject");
      }
      List<String> lines = failureOf(write.call(), caller, write.name());
      assertEquals(write.creationFails(), Token.stopFailing(), write.name());
      // The raw write reports as the write that checks.
      assertEndsWithEntry("nativeWritePSE:internal error", lines, write.name());
      assertEquals(List.of(write.error()), caller.errors, write.name());
      assertArrayEquals(join(parts), caller.nativeReadRawPSE(Token.PATH), write.name());
      assertEquals(parts.length, Token.objects(), write.name());
    }
  }

  @Test
  void checkedWriteOfPartsThatDoNotOpenWritesNothing() throws IOException {
    record Parts(String name, int part, byte[] replacement) {}
    Parts[] rows = {
        new Parts("a KEK one byte short", 2, Arrays.copyOf(parts[2], parts[2].length - 1)),
        new Parts("a KEK one byte long", 2, Arrays.copyOf(parts[2], parts[2].length + 1)),
        new Parts("an altered KEK", 2, altered(parts[2])),
        new Parts("an altered master key", 0, altered(parts[0])),
        new Parts("empty masks", 1, new byte[0]),
    };
    for (Parts row : rows) {
      byte[][] given = parts.clone();
      given[row.part()] = row.replacement();
      Path target = Files.createDirectories(directory.resolve("copy"));
      PinCaller caller = new PinCaller();
      List<String> lines = failureOf(writer
          -> writer.nativeWritePSE(target.toString(), given[0], given[1], given[2], given[3]),
          caller, row.name());
      assertEndsWithEntry("nativeWritePSE:internal error", lines, row.name());
      assertEquals(List.of(NOT_A_TOKEN_ERROR), caller.errors, row.name());
      try (Stream<Path> written = Files.list(target)) {
        assertEquals(List.of(), written.toList(), row.name());
      }
    }
  }

  @Test
  void eraseGoesPastAPartThatResistsAndReportsIt() {
    for (int resisting = 1; resisting <= parts.length; resisting++) {
      String message = "destroying part " + resisting + " fails";
      Token.reset();
      PinCaller caller = new PinCaller();
      assertTrue(caller.nativeWriteRawPSE(Token.PATH, parts[0], parts[1], parts[2], parts[3]), message);
      Token.failCall(resisting, Token.CKR_DEVICE_ERROR, "C_DestroyObject");
      List<String> lines = failureOf(erasing -> erasing.nativeErasePSE(Token.PATH), caller, message);
      assertTrue(Token.stopFailing(), message);
      assertEndsWithEntry("nativeErasePSE:internal error", lines, message);
      assertEquals(List.of(Token.CKR_DEVICE_ERROR), caller.errors, message);
      assertEquals(1, Token.objects(), message);

      // What is gone counts as erased.
      assertTrue(caller.nativeErasePSE(Token.PATH), message);
      assertEquals(0, Token.objects(), message);
      assertEquals(List.of(Token.CKR_DEVICE_ERROR), caller.errors, message);
    }
  }

  @Test
  void copyThroughTheTokenOpensTheKeyOfTheErasedOriginal() throws Exception {
    PinCaller caller = new PinCaller();
    byte[] publicKey = caller.nativeGenerateKeyPair(pse, "GOSTR3410-2012-256", "CP-A");
    assertNotNull(publicKey);

    byte[][] original = split(caller.nativeReadPSE(pse));
    assertTrue(caller.nativeWritePSE(Token.PATH, original[0], original[1], original[2], original[3]));
    byte[][] onToken = split(caller.nativeReadPSE(Token.PATH));
    Path copy = Files.createDirectories(directory.resolve("copy"));
    assertTrue(caller.nativeWritePSE(copy.toString(), onToken[0], onToken[1], onToken[2], onToken[3]));
    // The key files are not part of the image.
    Path key = Path.of("keys", "00000001.key");
    Files.createDirectories(copy.resolve("keys"));
    Files.copy(Path.of(pse).resolve(key), copy.resolve(key));

    assertTrue(caller.nativeErasePSE(pse));
    for (String part : KnownPse.PARTS) {
      assertFalse(Files.exists(Path.of(pse, part)), part);
    }
    byte[] signature =
        caller.nativeSign(copy.toString(), Arrays.reverse(BouncyCastle.hash(publicKey, MESSAGE)));
    assertNotNull(signature);
    assertTrue(BouncyCastle.verifies(publicKey, MESSAGE, signature));
    assertArrayEquals(publicKey, caller.nativeGetPublicKey(copy.toString()));
    assertEquals(List.of(), caller.errors);
  }
}
