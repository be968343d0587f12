package ru.korvel.io;

import static java.nio.charset.StandardCharsets.ISO_8859_1;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import ru.korvel.InScratchDirectory;
import ru.korvel.Probe;
import ru.korvel.Token;

class TokenFileTest extends InScratchDirectory {
  private static final byte[] CONTENT = {1, 0, -1, 2};

  private TokenFile file(String name) {
    return new TokenFile(directory + "/" + name);
  }

  private static void write(String path, boolean ownerOnly, byte[] content) throws IOException {
    try (OutputStream stream = new TokenFileOutputStream(path, ownerOnly)) {
      stream.write(content);
    }
  }

  /** The call gives the result, and the last line that it prints is the entry of the function. */
  private static void assertFails(String function, Object result, Supplier<Object> call) {
    List<String> lines = standardErrorOf(() -> assertEquals(result, call.get(), function));
    String entry = "\\d+:error:55...00C:lib\\(85\\):" + function + ":internal error:.*brisel.*";
    assertLinesMatch(List.of(entry), lines.subList(Math.max(lines.size() - 1, 0), lines.size()));
  }

  @Test
  void writesReadsListsAndErasesUnderCyrillicNames() throws IOException {
    TokenFile key = file("ключи/Ёж №1.key");
    Path onDisk = Path.of(key.getPath());
    write(directory + "\\ключи\\Ёж №1.key", false, CONTENT);
    assertArrayEquals(CONTENT, Files.readAllBytes(onDisk));
    try (InputStream stream = new TokenFileInputStream(key.getPath())) {
      assertArrayEquals(CONTENT, stream.readAllBytes());
    }
    assertTrue(key.exists() && key.isFile() && !key.isDirectory());
    assertEquals(4, key.length());
    assertArrayEquals(new String[] {"Ёж №1.key"}, file("ключи").list());

    Path witness = Files.createLink(directory.resolve("witness"), onDisk);
    assertTrue(key.delete());
    assertFalse(Files.exists(onDisk));
    assertArrayEquals(new byte[4], Files.readAllBytes(witness));
  }

  @Test
  void privateFileIsForItsOwnerAlone() throws IOException {
    Path path = Files.createFile(directory.resolve("key"));
    for (boolean ownerOnly : new boolean[] {false, true}) {
      Files.setPosixFilePermissions(path, PosixFilePermissions.fromString("rw-r--r--"));
      write(path.toString(), ownerOnly, CONTENT);
      assertArrayEquals(CONTENT, Files.readAllBytes(path));
      assertEquals(ownerOnly ? "rw-------" : "rw-r--r--",
          PosixFilePermissions.toString(Files.getPosixFilePermissions(path)));
    }
  }

  @Test
  void streamsJoinTheirPiecesAndTellAnEmptyFileFromAFailure() throws IOException {
    String path = file("file").getPath();
    try (OutputStream stream = new TokenFileOutputStream(path)) {
      stream.write(CONTENT, 1, 2);
      stream.write(7);
    }
    assertArrayEquals(new byte[] {0, -1, 7}, Files.readAllBytes(Path.of(path)));
    write(path, false, new byte[0]);
    assertEquals(-1, new TokenFileInputStream(path).read());

    assertThrows(IOException.class, () -> write(path + "/below", false, new byte[0]));
    assertThrows(IOException.class, () -> write("/dev/full", false, CONTENT));
    assertThrows(IOException.class, () -> new TokenFileInputStream(path + "/below"));
  }

  @Test
  void pieceOutsideItsArrayIsRefusedBeforeRoomIsMadeForIt() throws IOException {
    String path = file("file").getPath();
    int[][] pieces = {{-1, 1}, {0, -1}, {3, 2}, {Integer.MAX_VALUE, 1}, {1, Integer.MAX_VALUE}, {0, 1 << 30}};
    try (OutputStream stream = new TokenFileOutputStream(path)) {
      stream.write(CONTENT, 0, 1);
      for (int[] piece : pieces) {
        assertThrows(IndexOutOfBoundsException.class,
            () -> stream.write(CONTENT, piece[0], piece[1]), piece[0] + "+" + piece[1]);
      }
    }
    assertArrayEquals(new byte[] {1}, Files.readAllBytes(Path.of(path)));
  }

  @Test
  void makesTheNamedDirectoryAndRemovesOnlyAnEmptyOne() throws IOException {
    assertTrue(file("a/b").mkdir());
    assertTrue(Files.isDirectory(directory.resolve("a/b")));
    assertTrue(file("a/b").mkdir() && file("a/b").isDirectory() && !file("a/b").isFile());
    assertFails("tokenFileDerete", false, file("a")::delete);
    assertTrue(file("a/b").delete() && file("a").delete());

    Files.createFile(directory.resolve("a"));
    assertFails("tokenMkDir", false, file("a")::mkdir);
    assertFails("tokenMkDir", false, file("a/")::mkdir);
    assertFails("tokenMkDir", false, new TokenFile("")::mkdir);
    assertFails("tokenFileList", null, file("a")::list);
  }

  @Test
  void negativeAnswersPrintNothing() {
    TokenFile missing = file("missing");
    assertEquals(List.of(), standardErrorOf(() -> {
      assertFalse(missing.exists() || missing.isFile() || missing.isDirectory() || missing.isInserted());
      assertEquals(-1, missing.length());
      assertTrue(missing.delete() && missing.logout());
      assertNull(file("").list());
    }));
  }

  @Test
  void absentTokenHasNothingAndDeletesNothing() throws IOException {
    Token.reset();
    String removed = Token.importKeyPair("key", Token.answers().get(0));
    Token.remove();
    for (String path : List.of(removed, "pkcs11:\\absent\\key")) {
      TokenFile key = new TokenFile(path);
      assertFalse(key.exists() || key.isInserted());
      assertFails("tokenFileDerete", false, key::delete);
      assertFails("tokenLogout", false, key::logout);
    }
  }

  @Test
  void keyOnATokenExistsButIsNoFile() throws IOException {
    Token.reset();
    TokenFile key = new TokenFile(Token.importKeyPair("keys\\ключ", Token.answers().get(0)));
    TokenFile keys = new TokenFile(Token.PATH + "/keys");
    assertEquals(List.of(), standardErrorOf(() -> {
      assertTrue(key.isInserted() && key.exists() && keys.exists());
      assertFalse(key.isFile() || keys.isDirectory() || new TokenFile(Token.path("key")).exists());
      assertEquals(-1, key.length());
    }));
    assertFails("tokenFileList", null, keys::list);
  }

  @Test
  void deletionOnATokenNeedsAnEarlierLogin() throws IOException {
    Token.reset();
    TokenFile key = new TokenFile(Token.importKeyPair("key", Token.answers().get(0)));
    assertTrue(key.exists() && Token.logIn() && key.logout());
    assertFails("tokenFileDerete", false, key::delete);
    assertEquals(1, Token.calls("C_Login"));
    assertEquals(2, Token.objects());

    assertTrue(Token.logIn() && key.delete());
    assertEquals(0, Token.objects());
    assertTrue(key.delete(), "a missing object counts as deleted");
  }

  @Test
  void nullArgumentsFailWithTheMethodsOwnEntry() throws IOException {
    String path = Files.write(directory.resolve("file"), CONTENT).toString();
    TokenFile file = new TokenFile(path);
    assertFails("tokenFileLength", 0L, () -> file.tokenFileLength(null));
    assertFails("tokenFileDerete", false, () -> file.tokenFileDelete(null));
    assertFails("tokenFileExists", false, () -> file.tokenFileExists(null));
    assertFails("tokenIsFile", false, () -> file.tokenIsFile(null));
    assertFails("tokenIsDirectory", false, () -> file.tokenIsDirectory(null));
    assertFails("tokenIsInserted", false, () -> file.tokenIsInserted(null));
    assertFails("tokenMkDir", false, () -> file.tokenMkdir(null));
    assertFails("tokenFileList", null, () -> file.tokenFileList(null));
    assertFails("tokenLogout", false, () -> file.tokenLogout(null));

    TokenFileInputStream input = new TokenFileInputStream(path);
    assertFails("tokenFileRead", null, () -> input.tokenFileRead(null));

    TokenFileOutputStream output = new TokenFileOutputStream(path);
    assertFails("tokenFileWrite", 0, () -> output.tokenFileWrite(null, CONTENT));
    assertFails("tokenFileWrite", 0, () -> output.tokenFileWrite(path, null));
    assertFails("tokenFileWrite", 0, () -> output.tokenPrivateFileWrite(null, CONTENT));
    assertFails("tokenFileWrite", 0, () -> output.tokenPrivateFileWrite(path, null));
    assertArrayEquals(CONTENT, Files.readAllBytes(Path.of(path)));
  }

  @Test
  void fileTooLargeForTheHeapFailsWithoutAnException() throws IOException {
    String path = Files.createFile(directory.resolve("sparse")).toString();
    TokenFileInputStream input = new TokenFileInputStream(path);
    try (RandomAccessFile sparse = new RandomAccessFile(path, "rw")) {
      sparse.setLength(Runtime.getRuntime().maxMemory() + 1);
    }
    assertFails("tokenFileRead", null, () -> input.tokenFileRead(path));
  }

  @Test
  void listsNamesOfAnyBytes() {
    String[][] cases = {
        {"CP1251 \312\353", "CP1251 \uFFFD\uFFFD"},
        {"cut \342\204", "cut \uFFFD\uFFFD"},
        {"overlong \300\257", "overlong \uFFFD\uFFFD"},
        {"too high \364\220\200\200", "too high \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"standard \360\237\224\221", "standard \uD83D\uDD11"},
        {"modified \355\240\275\355\264\221\300\200", "modified \uD83D\uDD11\0"},
    };
    Set<String> names = new HashSet<>();
    for (String[] bytesAndText : cases) {
      Probe.createFile((directory + "/" + bytesAndText[0]).getBytes(ISO_8859_1));
      names.add(bytesAndText[1]);
    }
    assertEquals(names, Set.of(file("").list()));
  }

  @Test
  void listsMoreNamesThanThereAreLocalReferences() throws IOException {
    Set<String> names = new HashSet<>();
    for (int i = 0; i < 200; i++) {
      names.add(Files.createFile(directory.resolve("file" + i)).getFileName().toString());
    }
    assertEquals(names, Set.of(file("").list()));
  }
}
