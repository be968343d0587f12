// Error codes of Lib::quenta, the random-number binding. The library has no name and prints as lib(93).
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_QUENTA_FUNCTIONS(X) X(100, nextBytes)
TARNWELL_ERROR_CODES(QuentaFunction, TARNWELL_QUENTA_FUNCTIONS);

#define TARNWELL_QUENTA_REASONS(X) X(100, no_trng, "no TRNG")
TARNWELL_ERROR_CODES(QuentaReason, TARNWELL_QUENTA_REASONS);

inline void ERR_load_QUENTA_strings() {
  ERR_load_strings(Lib::quenta, QuentaFunction_texts, QuentaReason_texts);
}

}  // namespace tarnwell
