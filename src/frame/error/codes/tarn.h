// Error codes of Lib::tarn: the TARN interface.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_TARN_FUNCTIONS(X) X(270, TARN_check_type)
TARNWELL_ERROR_CODES(TarnFunction, TARNWELL_TARN_FUNCTIONS);

inline void ERR_load_TARN_strings() { ERR_load_strings(Lib::tarn, TarnFunction_texts); }

}  // namespace tarnwell
