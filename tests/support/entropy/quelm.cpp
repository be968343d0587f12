// The stand-in for the entropy plug-in that a program may install beside the library. It exports the count of
// the gatherings that it has run since it was loaded as `quelm_gatherings`.
#include "keystore/random/entropy.h"

#pragma GCC visibility push(default)
extern "C" {

[[gnu::visibility("default")]] int quelm_gatherings = 0;

// Reports events as fast as it can until the library's estimate is met, and gives up after a million.
int entropy_gathering_cb(tarnwell::EntropyRecord* record, int /*count_hint*/,
                         tarnwell::KeyPressCallback /*callback*/, void* /*user_data*/,
                         tarnwell::EntropyUpdate update) {
  ++quelm_gatherings;
  for (int event = 0; event < 1'000'000; ++event) {
    if (update(record) != 0) return 1;
  }
  return 0;
}

}  // extern "C"
#pragma GCC visibility pop
