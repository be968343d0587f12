// Error codes of Lib::magma: the block cipher Magma.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_MAGMA_FUNCTIONS(X) \
  X(100, MAGMA_new)                 \
  X(101, MAGMA_init)                \
  X(102, MAGMA_acpkm)
TARNWELL_ERROR_CODES(MagmaFunction, TARNWELL_MAGMA_FUNCTIONS);

inline void ERR_load_MAGMA_strings() { ERR_load_strings(Lib::magma, MagmaFunction_texts); }

}  // namespace tarnwell
