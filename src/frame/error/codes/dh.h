// Error codes of Lib::dh: Diffie-Hellman and ElGamal modulo a prime.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Numbers the Diffie-Hellman and ElGamal functions in one series and pairs them with a single
// reason. The two EG entries pass nullptr, so a report from them has only 106 or 107 to go by.
#define TARNWELL_DH_FUNCTIONS(X)   \
  X(102, DH_compute_key)           \
  X(103, DH_generate_key)          \
  X(105, DH_new)                   \
  X(106, EG_generate_key, nullptr) \
  X(107, EG_compute_key, nullptr)
TARNWELL_ERROR_CODES(DhFunction, TARNWELL_DH_FUNCTIONS);

#define TARNWELL_DH_REASONS(X) X(100, no_private_value, "no private value")
TARNWELL_ERROR_CODES(DhReason, TARNWELL_DH_REASONS);

inline void ERR_load_DH_strings() { ERR_load_strings(Lib::dh, DhFunction_texts, DhReason_texts); }

}  // namespace tarnwell
