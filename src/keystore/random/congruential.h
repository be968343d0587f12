// A predictable generator, for tests only.
#pragma once

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// A linear congruential generator. Only the first byte of a seed counts; without one it starts from the
/// clock.
const RAND_METHOD* RAND_crand();

}  // namespace tarnwell
