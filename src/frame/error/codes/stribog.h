// Error codes of Lib::stribog: the hash of GOST R 34.11-2012.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// The internal steps, 103 to 108, have codes next to the public calls, so an entry can name the
// step and not just the Update or Final around it.
#define TARNWELL_STRIBOG_FUNCTIONS(X) \
  X(100, STRIBOG_Init)                \
  X(101, STRIBOG_Update)              \
  X(102, STRIBOG_Final)               \
  X(103, STRIBOG_gN)                  \
  X(104, STRIBOG_g0)                  \
  X(105, STRIBOG_updateLen)           \
  X(106, STRIBOG_updateSum)           \
  X(107, STRIBOG_updateBlock)         \
  X(108, STRIBOG_updateLastBlock)     \
  X(109, STRIBOG_new)                 \
  X(110, STRIBOG_clone)
// The spelling of each name, with its mixed case as in STRIBOG_gN, is what gets printed.
TARNWELL_ERROR_CODES(StribogFunction, TARNWELL_STRIBOG_FUNCTIONS);

inline void ERR_load_STRIBOG_strings() { ERR_load_strings(Lib::stribog, StribogFunction_texts); }

}  // namespace tarnwell
