package ru.korvel.crypto.rand;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertLinesMatch;
import static ru.korvel.Probe.standardErrorOf;

import java.util.List;
import org.junit.jupiter.api.Test;
import ru.korvel.Probe;

class NoCardTest {
  @Test
  void everyRequestFailsEvenIfACardComesLater() {
    TrueRandomNumberGenerator generator = new TrueRandomNumberGenerator();
    for (int round = 0; round < 2; round++) {
      assertFalse(generator.available());
      assertLinesMatch(List.of("\\d+:error:5D064064:lib\\(93\\):nextBytes:no TRNG:.*quenta.*"),
          standardErrorOf(() -> assertFalse(generator.nextBytes(new byte[8]))));
      Probe.setCard(0, 0);
    }
  }
}
