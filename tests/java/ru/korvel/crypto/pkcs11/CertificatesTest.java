package ru.korvel.crypto.pkcs11;

import static java.nio.charset.StandardCharsets.US_ASCII;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Base64;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import ru.korvel.Certificates;
import ru.korvel.Certificates.Attributes;
import ru.korvel.InScratchDirectory;
import ru.korvel.PinCaller;
import ru.korvel.Token;

class CertificatesTest extends InScratchDirectory {
  private static byte[] d2;
  private static byte[] rfc4491;

  private final PinCaller caller = new PinCaller();

  @BeforeAll
  static void readSamples() throws IOException {
    d2 = Certificates.sample(Certificates.RFC9215_D2);
    rfc4491 = Certificates.sample(Certificates.RFC4491_2001);
  }

  /** A new token that the user is logged in to: the certificate methods ask for no PIN. */
  @BeforeEach
  void logIn() throws IOException {
    Token.reset();
    assertNull(caller.nativePrivateKeyAliases(Token.PATH));
    assertEquals(1, Token.calls("C_Login"));
  }

  private static String pem(byte[] der) {
    return "-----BEGIN CERTIFICATE-----\n" + Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(der)
        + "\n-----END CERTIFICATE-----\n";
  }

  /** The method's own entry, which comes last. */
  private static List<String> lastOf(List<String> lines) {
    return lines.subList(Math.max(lines.size() - 1, 0), lines.size());
  }

  @Test
  void categoryIsStoredWithTheCertificateAndToldBack() {
    record Case(String path, boolean added, int category) {}
    String authority = Token.path("сертификаты/корень");
    String user = Token.path("сертификаты\\пользователь");
    String none = Token.path("без категории");
    Case[] cases = {
        new Case(authority, caller.nativeAddCertificate(authority, d2, true), 2),
        new Case(user, caller.nativeAddCertificate(user, d2, false), 1),
        new Case(none, caller.nativeAddCertificateWithAttributes(none, d2, new Attributes(0)), 0),
    };
    for (Case test : cases) {
      assertTrue(test.added(), test.path());
      Attributes attributes = new Attributes(-1);
      assertArrayEquals(d2, caller.nativeGetCertificateWithAttributes(test.path(), attributes), test.path());
      assertEquals(List.of(test.category()), attributes.told, test.path());
      assertArrayEquals(d2, caller.nativeGetCertificate(test.path()), test.path());
    }
    assertEquals(List.of(), caller.errors);
    assertEquals(1, Token.calls("C_Login"));
  }

  @Test
  void everyFormIsStoredAsDerAndReplacesTheCertificateWithTheId() {
    record Form(byte[] given, byte[] der) {}
    // DER, PEM, base64 on one line, and base64 in lines ended by CR LF, but for the last.
    Form[] forms = {
        new Form(rfc4491, rfc4491),
        new Form(pem(d2).getBytes(US_ASCII), d2),
        new Form(Base64.getEncoder().encode(rfc4491), rfc4491),
        new Form(Base64.getMimeEncoder().encode(d2), d2),
    };
    String path = Token.path("ca");
    for (Form form : forms) {
      assertTrue(caller.nativeAddCertificate(path, form.given(), true));
      assertArrayEquals(form.der(), caller.nativeGetCertificate(path));
      assertArrayEquals(new String[] {"ca"}, caller.nativeCertificateAliases(Token.PATH));
    }
    assertEquals(List.of(), caller.errors);
  }

  @Test
  void bytesThatAreNoCertificateFailBeforeTheTokenIsTouched() {
    Token.reset();
    byte[] truncated = Arrays.copyOf(d2, d2.length - 1);
    for (byte[] bytes : new byte[][] {"no certificate".getBytes(US_ASCII), truncated, new byte[0]}) {
      Attributes attributes = new Attributes(2);
      List<String> lines = standardErrorOf(
          () -> assertFalse(caller.nativeAddCertificateWithAttributes(Token.path("ca"), bytes, attributes)));
      assertLinesMatch(List.of(".*:lib\\(85\\):nativeAddCertificate:internal error:.*"), lastOf(lines));
    }
    assertEquals(List.of(5, 5, 5), caller.errors);
    assertEquals(0, Token.calls(""));
  }

  @Test
  void writeWithoutAnEarlierLoginFailsAndAsksForNoPin() {
    Token.reset();
    AtomicInteger requests = new AtomicInteger();
    PinCaller asked = new PinCaller() {
      @Override
      protected char[] callback() {
        requests.incrementAndGet();
        return super.callback();
      }
    };
    standardErrorOf(() -> assertFalse(asked.nativeAddCertificate(Token.path("ca"), d2, true)));
    assertEquals(List.of(0xA0), asked.errors);
    assertEquals(0, requests.get());
    assertEquals(0, Token.objects());
  }

  @Test
  void attributesWithoutTheMethodFailAndThrowingOnesThrow() {
    String path = Token.path("ca");
    assertTrue(caller.nativeAddCertificate(path, d2, true));
    standardErrorOf(() -> {
      assertNull(caller.nativeGetCertificateWithAttributes(path, new Object()));
      assertFalse(caller.nativeAddCertificateWithAttributes(Token.path("other"), d2, new Object()));
    });
    assertEquals(List.of(5, 5), caller.errors);
    assertEquals(1, Token.objects());

    IllegalStateException thrown = new IllegalStateException("refused");
    Attributes throwing = new Attributes(1) {
      @Override
      public void setCategory(int category) {
        throw thrown;
      }
    };
    Executable read = () -> caller.nativeGetCertificateWithAttributes(path, throwing);
    List<String> lines =
        standardErrorOf(() -> assertSame(thrown, assertThrows(RuntimeException.class, read)));
    assertLinesMatch(List.of(".*:nativeGetCertificate:internal error:.*"), lastOf(lines));
    assertEquals(List.of(5, 5, 5), caller.errors);
  }

  @Test
  void localFilesHoldTheDerAndNoCategory() throws IOException {
    Path file = directory.resolve("certificates/ca.der");
    assertTrue(caller.nativeAddCertificate(file.toString(), pem(rfc4491).getBytes(US_ASCII), true));
    assertArrayEquals(rfc4491, Files.readAllBytes(file));
    Attributes attributes = new Attributes(-1);
    assertArrayEquals(rfc4491, caller.nativeGetCertificateWithAttributes(file.toString(), attributes));
    assertEquals(List.of(0), attributes.told);
    standardErrorOf(() -> assertNull(caller.nativeGetCertificate(directory.resolve("missing").toString())));
    assertEquals(List.of(5), caller.errors);
  }
}
