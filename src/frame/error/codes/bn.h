// Error codes of Lib::bn: what Tarnwell adds to libcrypto's big numbers.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_BN_FUNCTIONS(X)         \
  X(121, BN_mod_sqrt_odd, "BN_mod_sqrt") \
  X(140, BN_mod_binary_inverse, nullptr) \
  X(141, BN_rand_bytes, nullptr)
TARNWELL_ERROR_CODES(BnFunction, TARNWELL_BN_FUNCTIONS);

#define TARNWELL_BN_REASONS(X) X(108, no_inverse, "no inverse")
TARNWELL_ERROR_CODES(BnReason, TARNWELL_BN_REASONS);

inline void ERR_load_BN_strings() { ERR_load_strings(Lib::bn, BnFunction_texts, BnReason_texts); }

}  // namespace tarnwell
