package ru.korvel.crypto.rand;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static ru.korvel.Probe.standardErrorOf;

import java.util.List;
import java.util.stream.IntStream;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import ru.korvel.Probe;
import ru.korvel.io.TokenFile;

/** Each test takes whole blocks from the card, so that the next finds nothing left over. */
class CardTest {
  private static final int BLOCK = 32;
  private static final String REQUEST_FAILED = ".*:lib\\(93\\):nextBytes:internal error:.*";

  private TrueRandomNumberGenerator generator;

  @BeforeEach
  void loadWithTheCardInPlace() {
    Probe.setCard(0, 0);
    generator = new TrueRandomNumberGenerator();
    Probe.setCard(0, 0);
  }

  private byte[] next(int length) {
    byte[] bytes = new byte[length];
    assertTrue(generator.nextBytes(bytes));
    return bytes;
  }

  private static byte[] counting(int first, int length) {
    byte[] bytes = new byte[length];
    for (int i = 0; i < length; i++) {
      bytes[i] = (byte) (first + i);
    }
    return bytes;
  }

  @Test
  void givesExactlyTheCardsBytes() {
    assertTrue(generator.available());
    int position = 0;
    for (int length : new int[] {5, 0, 27, 1, 100 * BLOCK - 1}) {
      assertArrayEquals(counting(position, length), next(length));
      position += length;
    }
  }

  @Test
  void aRequestIsNotInterleavedWithAnotherThreads() {
    IntStream.range(0, 200).parallel().mapToObj(i -> next(50 * BLOCK)).forEach(bytes -> {
      assertArrayEquals(counting(bytes[0], bytes.length), bytes);
    });
  }

  @Test
  void aCardThatFailsMidwayGivesFalseAndNoBytes() {
    Probe.setCard(3, 6);
    byte[] bytes = new byte[10 * BLOCK];
    assertLinesMatch(List.of(".*:error:4A07600C:.*", ".*:RAND_bytes:.*", REQUEST_FAILED),
        standardErrorOf(() -> assertFalse(generator.nextBytes(bytes))));
    assertArrayEquals(new byte[bytes.length], bytes);

    assertTrue(generator.available());
    assertArrayEquals(counting(3 * BLOCK, BLOCK), next(BLOCK));
  }

  @Test
  void nullIsAFailure() {
    assertLinesMatch(List.of(REQUEST_FAILED), standardErrorOf(() -> assertFalse(generator.nextBytes(null))));
  }

  /** Had they one state, brisel's start would only be counted, and would not take a seed from the card. */
  @Test
  void briselStartsAGeneratorOfItsOwn() {
    assertArrayEquals(counting(0, 5), next(5));
    assertTrue(new TokenFile("/").isDirectory());
    assertArrayEquals(counting(5, BLOCK - 5), next(BLOCK - 5));
    assertArrayEquals(counting(2 * BLOCK, BLOCK), next(BLOCK));
  }
}
