/*
 * Answers presence checks and random reads from one exported control record that tests can change
 * between calls.
 */
#include "support/card/card.h"

#pragma GCC visibility push(default)
extern "C" {

[[gnu::visibility("default")]] tarnwell::CardStandIn sobol_stand_in;

int sobol_present() { return sobol_stand_in.present ? 0 : 1; }

int sobol_read_random(uint8_t* buffer, int length) {
  tarnwell::CardStandIn& card = sobol_stand_in;
  if (card.good_reads > 0) {
    --card.good_reads;
  } else if (card.failing_reads > 0) {
    --card.failing_reads;
    return 1;
  }
  // The byte wraps from 255 to 0, and failed reads use up none.
  for (int i = 0; i < length; ++i) buffer[i] = card.next_byte++;
  return 0;
}

}  // extern "C"
#pragma GCC visibility pop
