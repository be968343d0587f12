package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import ru.korvel.Certificates;
import ru.korvel.Certificates.Attributes;
import ru.korvel.PinCaller;

/**
 * Certificates on SoftHSM, with pkcs11-tool and GnuTLS's p11tool as the other parties; only p11tool shows a
 * category, and only an authority's. It runs on a token of its own whose PIN is the property
 * tarnwell.softhsm.pin, and its JVM has loaded no other module.
 */
class SoftHsmCertificates {
  private static final String TOKEN = "pkcs11:\\softhsm2";
  private static final String MODULE = "/usr/lib/softhsm/libsofthsm2.so";
  private static final String TOKEN_URL = "pkcs11:token=Test";
  private static final String PIN = System.getProperty("tarnwell.softhsm.pin");

  private static final PinCaller caller = new PinCaller(PIN);
  private static byte[] d2;
  private static byte[] rfc4491;

  /** The certificate methods ask for no PIN: the login lasts for the whole JVM. */
  @BeforeAll
  static void logIn() throws IOException {
    d2 = Certificates.sample(Certificates.RFC9215_D2);
    rfc4491 = Certificates.sample(Certificates.RFC4491_2001);
    assertNull(caller.nativePrivateKeyAliases(TOKEN));
    assertEquals(List.of(), caller.errors);
  }

  private static String hexId(String id) {
    return HexFormat.of().formatHex(id.getBytes(UTF_8));
  }

  /** What the command writes to standard output; it must succeed. Both tools say little on standard error. */
  private static byte[] run(byte[] input, String... command) throws IOException, InterruptedException {
    ProcessBuilder builder = new ProcessBuilder(command);
    builder.environment().put("GNUTLS_PIN", PIN);
    Process process = builder.start();
    process.getOutputStream().write(input);
    process.getOutputStream().close();
    byte[] output = process.getInputStream().readAllBytes();
    String errors = new String(process.getErrorStream().readAllBytes(), UTF_8);
    assertEquals(0, process.waitFor(), String.join(" ", command) + "\n" + errors);
    return output;
  }

  private static byte[] pkcs11Tool(byte[] input, String... options) throws IOException, InterruptedException {
    List<String> command =
        new ArrayList<>(List.of("pkcs11-tool", "--module", MODULE, "--login", "--pin", PIN));
    command.addAll(List.of(options));
    return run(input, command.toArray(new String[0]));
  }

  private static byte[] toolReads(String id) throws IOException, InterruptedException {
    return pkcs11Tool(new byte[0], "--read-object", "--type", "cert", "--id", hexId(id));
  }

  private static String p11tool(String... options) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>(List.of("p11tool", "--provider", MODULE, "--login"));
    command.addAll(List.of(options));
    return new String(run(new byte[0], command.toArray(new String[0])), UTF_8);
  }

  /** Of the certificates with these ids that p11tool lists, whether each is marked as an authority's. */
  private static Map<String, Boolean> p11toolMarks(String... ids) throws IOException, InterruptedException {
    String listing = p11tool("--list-all-certs", TOKEN_URL);
    Map<String, Boolean> marks = new TreeMap<>();
    Pattern flagsAndId = Pattern.compile("\tFlags: ([^\n]*)\n\tID: ([0-9a-f:]+)|\tID: ([0-9a-f:]+)");
    Matcher object = flagsAndId.matcher(listing);
    while (object.find()) {
      String id = object.group(2) != null ? object.group(2) : object.group(3);
      String flags = object.group(1) != null ? object.group(1) : "";
      marks.put(id.replace(":", ""), flags.contains("CKA_CERTIFICATE_CATEGORY=CA"));
    }
    marks.keySet().retainAll(Arrays.stream(ids).map(SoftHsmCertificates::hexId).toList());
    return marks;
  }

  @Test
  void toolsReadWhatJavaStores() throws IOException, InterruptedException {
    String authority = "корни\\Минцифры";
    String user = "пользователь";
    String none = "без категории";
    assertTrue(caller.nativeAddCertificate(TOKEN + "/корни/Минцифры", d2, true));
    assertTrue(caller.nativeAddCertificate(TOKEN + "\\" + user, rfc4491, false));
    assertTrue(caller.nativeAddCertificateWithAttributes(TOKEN + "\\" + none, d2, new Attributes(0)));
    assertEquals(List.of(), caller.errors);

    assertArrayEquals(d2, toolReads(authority));
    assertArrayEquals(rfc4491, toolReads(user));
    assertArrayEquals(d2, toolReads(none));
    assertEquals(Map.of(hexId(authority), true, hexId(user), false, hexId(none), false),
        p11toolMarks(authority, user, none));

    // The same id again: one certificate, the new one.
    assertTrue(caller.nativeAddCertificate(TOKEN + "\\" + authority, rfc4491, false));
    assertArrayEquals(rfc4491, toolReads(authority));
    assertEquals(Map.of(hexId(authority), false, hexId(user), false, hexId(none), false),
        p11toolMarks(authority, user, none));
    assertEquals(List.of(), caller.errors);
  }

  @Test
  void javaReadsWhatToolsStore() throws IOException, InterruptedException {
    String plain = "от утилиты";
    String authority = "центр";
    pkcs11Tool(d2, "--write-object", "/dev/stdin", "--type", "cert", "--label", "tool", "--id", hexId(plain));
    Path file = Files.createTempFile("tarnwell-", ".pem");
    try {
      String base64 = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(rfc4491);
      Files.writeString(file, "-----BEGIN CERTIFICATE-----\n" + base64 + "\n-----END CERTIFICATE-----\n");
      p11tool("--write", "--mark-ca", "--label", "p11tool", "--id", hexId(authority), "--load-certificate",
          file.toString(), TOKEN_URL);
    } finally {
      Files.delete(file);
    }

    Attributes told = new Attributes(-1);
    assertArrayEquals(d2, caller.nativeGetCertificateWithAttributes(TOKEN + "\\" + plain, told));
    assertArrayEquals(rfc4491, caller.nativeGetCertificateWithAttributes(TOKEN + "/" + authority, told));
    assertEquals(List.of(0, 2), told.told);
    assertEquals(List.of(), caller.errors);
  }
}
