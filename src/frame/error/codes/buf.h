// Error codes of Lib::buf: byte strings and byte queues.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_BUF_FUNCTIONS(X) \
  X(100, BUF_MEM_grow, nullptr)   \
  X(104, BUFFER_fill, nullptr)    \
  X(105, BUFFER_cat, nullptr)     \
  X(106, BUFFER_read_file_ex, nullptr)
TARNWELL_ERROR_CODES(BufFunction, TARNWELL_BUF_FUNCTIONS);

inline void ERR_load_BUF_strings() { ERR_load_strings(Lib::buf, BufFunction_texts); }

}  // namespace tarnwell
