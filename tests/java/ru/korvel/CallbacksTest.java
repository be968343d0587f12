package ru.korvel;

import static java.nio.charset.StandardCharsets.UTF_8;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static ru.korvel.Probe.standardErrorOf;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

class CallbacksTest {
  private static class Caller {
    final List<Integer> errors = new ArrayList<>();
    private final String pin;

    Caller(String pin) {
      this.pin = pin;
    }

    char[] callback() {
      return pin == null ? null : pin.toCharArray();
    }

    void setError(int value) {
      errors.add(value);
    }
  }

  /** The length that the PIN callback gives, and what it makes of a buffer of dots. */
  private static String answerOf(Object caller, int size) {
    byte[] buffer = "........".getBytes(UTF_8);
    return Probe.askForPin(caller, buffer, size) + " " + new String(buffer, UTF_8);
  }

  @Test
  void pinArrivesAsUnterminatedUtf8CutToTheSize() {
    assertEquals("4 1234....", answerOf(new Caller("1234"), 8));
    assertEquals("7 пин1.", answerOf(new Caller("пин1"), 8));
    assertEquals("3 123.....", answerOf(new Caller("123456"), 3));
    assertEquals("6 123456..", answerOf(new Caller("123456"), 0));
    assertEquals("0 ........", answerOf(new Caller(""), 8));
  }

  @Test
  void missingPinIsNotAnEmptyPin() {
    for (Object caller : List.of(new Caller(null), new Object())) {
      assertLinesMatch(
          List.of("\\d+:error:5506700C:lib\\(85\\):token_passwd_callback:internal error:.*brisel.*"),
          standardErrorOf(() -> assertEquals("-1 ........", answerOf(caller, 8))));
    }
    assertEquals(List.of(), standardErrorOf(() -> assertEquals("-1 ........", answerOf(null, 8))));
  }

  @Test
  void firstExceptionOfACallbackIsRaisedAfterTheCleanUp() {
    RuntimeException first = new IllegalStateException();
    Caller caller = new Caller("1234") {
      @Override
      char[] callback() {
        throw first;
      }

      @Override
      void setError(int value) {
        super.setError(value);
        throw new UnsupportedOperationException();
      }
    };
    assertSame(first, assertThrows(RuntimeException.class, () -> answerOf(caller, 8)));
    assertEquals(List.of(0xA0), caller.errors);
    assertThrows(UnsupportedOperationException.class, () -> Probe.reportTokenError(caller, 0));
  }

  @Test
  void tokenErrorIsReportedAndPrintedOnce() {
    Caller caller = new Caller(null);
    assertEquals(List.of("token error: 0x71"), standardErrorOf(() -> Probe.reportTokenError(caller, 0x71)));
    assertEquals(List.of(), standardErrorOf(() -> Probe.reportTokenError(caller, 0)));
    assertEquals(List.of(0x71, 5), caller.errors);

    assertEquals(List.of("token error: 0x80000001"),
        standardErrorOf(() -> Probe.reportTokenError(new Object(), 0x80000001)));
  }
}
