// Error codes of Lib::kuz: the block cipher Kuznyechik.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_KUZ_FUNCTIONS(X) \
  X(100, KUZ_new)                 \
  X(101, KUZ_init)                \
  X(102, KUZ_acpkm)
TARNWELL_ERROR_CODES(KuzFunction, TARNWELL_KUZ_FUNCTIONS);

inline void ERR_load_KUZ_strings() { ERR_load_strings(Lib::kuz, KuzFunction_texts); }

}  // namespace tarnwell
