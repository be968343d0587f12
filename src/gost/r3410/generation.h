// New domain parameters, by procedures A, B and C of GOST R 34.10-94, section 7.
#pragma once

#include <cstdint>

#include "gost/r3410/key.h"

namespace tarnwell {

enum class GenerationStage : int {
  candidate = 0,  ///< A number is about to be tried.
  test = 1,       ///< A test has been passed, or a generator is about to be tried.
  found = 2,
  finished = 3,  ///< Procedure A, or the whole generation, with or without success.
};

/// `count` is always 0.
using GenerationCallback = void (*)(GenerationStage stage, int count, void* argument);

/// A new record with p, q, a and the values that they came from.
///
/// p has 510 to 512 bits, and then q has half as many whatever `q_bits` says; or 1021 to 1024, with a q of
/// 255 or 256. An `x0` or `c` of 0 is drawn at random, and `c` is made odd. `d`, where the search for the
/// generator starts, is decimal or, after "0x", hexadecimal. It and `callback` may be null.
GOSTS* R3410_generate_parameters(int p_bits, int q_bits, uint16_t x0, uint16_t c, const char* d,
                                 GenerationCallback callback, void* argument);

}  // namespace tarnwell
