package ru.korvel.crypto.pkcs11;

import static java.util.stream.Collectors.toSet;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.Certificates;
import ru.korvel.InScratchDirectory;
import ru.korvel.KnownPse;
import ru.korvel.Token;
import ru.korvel.io.TokenFile;

class PKCS11WrapperTest extends InScratchDirectory {
  private static final String KEY = Token.path("key");

  private static Token.Answer answer;
  /** The four parts of a PSE that opens, in the order of the arguments. */
  private static Object[] parts;

  private String pse;

  /** Gives the token's PIN, or throws what it has been given; and keeps what it hears, in order. */
  private static class Caller extends PKCS11Wrapper {
    final List<String> heard = new ArrayList<>();
    RuntimeException fromCallback;
    RuntimeException fromSetError;

    Caller(RuntimeException fromCallback, RuntimeException fromSetError) {
      this.fromCallback = fromCallback;
      this.fromSetError = fromSetError;
    }

    @Override
    protected char[] callback() {
      heard.add("callback");
      if (fromCallback != null) {
        throw fromCallback;
      }
      return Token.PIN.toCharArray();
    }

    @Override
    protected void setError(int value) {
      super.setError(value);
      heard.add(String.format("setError 0x%X", value));
      if (fromSetError != null) {
        throw fromSetError;
      }
    }
  }

  /** A native method with arguments that it takes; the first {@code required} of them must not be null. */
  private record Row(String method, int required, Object... arguments) {
    static Row of(String method, Object... arguments) {
      return new Row(method, arguments.length, arguments);
    }

    /** A raw method, or one with attributes, pushes the entry of the method that it extends. */
    String entry() {
      return method.replace("Raw", "").replace("WithAttributes", "");
    }

    Object failure() {
      return declared(method).getReturnType() == boolean.class ? false : null;
    }
  }

  @BeforeAll
  static void readAnswers() throws IOException {
    answer = Token.answers().get(0);
    parts = KnownPse.parts();
  }

  @BeforeEach
  void makePse() throws IOException {
    pse = directory + "/pse";
    prepare();
  }

  /** A new token that holds the key pair and is not logged in, and the known PSE in its directory. */
  private void prepare() throws IOException {
    Token.reset();
    Token.importKeyPair("key", answer);
    KnownPse.copyInto(directory);
    // A key that has signed stays open until a key changes, and the new token knows none of its sessions.
    assertTrue(new PKCS11Wrapper().nativeDestroyEntry(directory + "/none"));
  }

  private static Method declared(String name) {
    return Arrays.stream(PKCS11Wrapper.class.getDeclaredMethods())
        .filter(method -> method.getName().equals(name))
        .findFirst()
        .orElseThrow();
  }

  /** What a call gave or threw, and what it printed meanwhile. */
  private record Outcome(Object result, Throwable thrown, List<String> lines) {
    /** The last line is the method's own entry, with the reason. */
    void assertEndsWithEntry(String entry, String reason, String message) {
      String line = "\\d+:error:55.{6}:lib\\(85\\):" + entry + ":" + reason + ":.*brisel.*";
      assertLinesMatch(List.of(line), lines.subList(Math.max(lines.size() - 1, 0), lines.size()), message);
    }
  }

  /** Makes the call, and catches what it throws here, before the capture of standard error sees it. */
  private static Outcome call(PKCS11Wrapper caller, String method, Object... arguments) {
    Object[] result = new Object[1];
    Throwable[] thrown = new Throwable[1];
    List<String> lines = standardErrorOf(() -> {
      try {
        result[0] = declared(method).invoke(caller, arguments);
      } catch (InvocationTargetException e) {
        thrown[0] = e.getCause();
      } catch (IllegalAccessException e) {
        throw new AssertionError(e);
      }
    });
    return new Outcome(result[0], thrown[0], lines);
  }

  private static Object[] with(String path, Object[] rest) {
    Object[] arguments = new Object[rest.length + 1];
    arguments[0] = path;
    System.arraycopy(rest, 0, arguments, 1, rest.length);
    return arguments;
  }

  @Test
  void nullArgumentFailsWithAnInternalErrorAndNoTokenError() throws IOException {
    byte[] der = Certificates.sample(Certificates.RFC9215_D2);
    String certificate = Files.write(directory.resolve("certificate.der"), der).toString();
    Row[] rows = {
        Row.of("nativeGenerateKeyPair", KEY, "GOSTR3410-2012-256", "TC26-GOSTR3410-2012-256-A"),
        Row.of("nativeGetPublicKey", KEY),
        Row.of("nativeSign", KEY, answer.bytes("digest")),
        Row.of("nativeDerive", KEY, answer.peerKeyInfo(), answer.bytes("ukm")),
        Row.of("nativeRenamePrivateKey", KEY, "renamed"),
        Row.of("nativePrivateKeyAliases", Token.PATH),
        Row.of("nativeCertificateAliases", Token.PATH),
        Row.of("nativeGetCertificate", certificate),
        Row.of("nativeGetCertificateWithAttributes", certificate, new Certificates.Attributes(0)),
        new Row("nativeAddCertificate", 2, Token.path("certificate"), der, true),
        Row.of("nativeAddCertificateWithAttributes", Token.path("certificate"), der,
            new Certificates.Attributes(1)),
        Row.of("nativeDestroyEntry", KEY),
        Row.of("nativeReadPSE", pse),
        Row.of("nativeReadRawPSE", pse),
        Row.of("nativeWritePSE", with(pse, parts)),
        new Row("nativeWriteRawPSE", 1, with(pse, parts)),
        Row.of("nativeErasePSE", pse),
    };
    Set<String> natives = Arrays.stream(PKCS11Wrapper.class.getDeclaredMethods())
                              .filter(method -> Modifier.isNative(method.getModifiers()))
                              .map(Method::getName)
                              .collect(toSet());
    assertEquals(natives, Arrays.stream(rows).map(Row::method).collect(toSet()));

    for (Row row : rows) {
      // Each argument alone is null, then none, which shows that the others are good, and last the path is
      // empty: that would name the working directory.
      for (int i = 0; i <= row.arguments().length + 1; i++) {
        prepare();
        // Renaming and destroying need an earlier login, which needs the module that the first call loads.
        assertTrue(new TokenFile(KEY).exists() && Token.logIn());
        Object[] arguments = row.arguments().clone();
        if (i < arguments.length && declared(row.method()).getParameterTypes()[i].isPrimitive()) {
          continue;
        }
        boolean emptyPath = i > arguments.length;
        if (i < arguments.length) {
          arguments[i] = null;
        } else if (emptyPath) {
          arguments[0] = "";
        }
        String message = row.method()
            + (i < arguments.length ? " with argument " + i + " null"
                    : emptyPath     ? " with an empty path"
                                    : "");
        Caller caller = new Caller(null, null);
        Outcome outcome = call(caller, row.method(), arguments);
        assertNull(outcome.thrown(), message);
        if (i >= row.required() && !emptyPath) {
          // What works prints nothing and reports nothing.
          assertEquals(List.of(), outcome.lines(), message);
          assertEquals(List.of(), caller.heard, message);
        } else {
          assertEquals(row.failure(), outcome.result(), message);
          assertEquals(List.of("setError 0x5"), caller.heard, message);
          outcome.assertEndsWithEntry(row.entry(), "internal error", message);
        }
      }
    }
  }

  @Test
  void exceptionOfTheCallbackArrivesAfterTheFailureIsReported() throws IOException {
    Row[] rows = {
        Row.of("nativeGenerateKeyPair", KEY, "ECGOST3410", "CP-A"),
        Row.of("nativeGetPublicKey", KEY),
        Row.of("nativeSign", KEY, answer.bytes("digest")),
        Row.of("nativeDerive", KEY, answer.peerKeyInfo(), answer.bytes("ukm")),
        Row.of("nativePrivateKeyAliases", Token.PATH),
        Row.of("nativeReadPSE", Token.PATH),
        Row.of("nativeReadRawPSE", Token.PATH),
        Row.of("nativeWritePSE", with(Token.PATH, parts)),
        Row.of("nativeWriteRawPSE", with(Token.PATH, parts)),
        Row.of("nativeErasePSE", Token.PATH),
    };
    for (Row row : rows) {
      prepare();
      RuntimeException thrown = new IllegalStateException("no PIN");
      Caller caller = new Caller(thrown, null);
      Outcome outcome = call(caller, row.method(), row.arguments());
      assertSame(thrown, outcome.thrown(), row.method());
      assertEquals(List.of("callback", "setError 0xA0"), caller.heard, row.method());
      assertEquals("token error: 0xa0", outcome.lines().get(0), row.method());
      outcome.assertEndsWithEntry(row.entry(), ".*", row.method());
      assertEquals(0, Token.calls("C_Login"), row.method());
      assertEquals(2, Token.objects(), row.method());
    }
  }

  @Test
  void exceptionOfSetErrorArrivesAndTheNextCallWorks() throws IOException {
    RuntimeException first = new IllegalStateException("first");
    RuntimeException second = new UnsupportedOperationException("second");
    record Case(Caller caller, String path, RuntimeException arrives, List<String> heard) {}
    Case[] cases = {
        new Case(new Caller(null, second), null, second, List.of("setError 0x5")),
        // The callback throws, and then setError: the first exception arrives.
        new Case(new Caller(first, second), KEY, first, List.of("callback", "setError 0xA0")),
    };

    for (Case test : cases) {
      prepare();
      Caller caller = test.caller();
      Outcome outcome = call(caller, "nativeGetPublicKey", test.path());
      assertSame(test.arrives(), outcome.thrown());
      assertEquals(test.heard(), caller.heard);
      outcome.assertEndsWithEntry("nativeGetPublicKey", "internal error", test.path());

      caller.fromCallback = null;
      caller.fromSetError = null;
      caller.heard.clear();
      Outcome next = call(caller, "nativeGetPublicKey", KEY);
      assertArrayEquals(answer.bytes("public_key_info"), (byte[]) next.result());
      assertEquals(List.of(), next.lines());
      assertEquals(List.of("callback"), caller.heard);
      assertEquals(1, Token.calls("C_Login"));
    }
  }
}
