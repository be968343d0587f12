// A predictable generator, for tests only.
#pragma once

#include <cstdint>

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// A linear congruential generator. Only the first byte of a seed counts; without one it starts from the
/// clock.
const RAND_METHOD* RAND_crand();

/// One step of its sequence, state * 22695477 + 1 mod 2^32, on a state of the caller's: the byte is bits 16
/// to 23 of the new state.
uint8_t congruential_byte(uint32_t& current);

}  // namespace tarnwell
