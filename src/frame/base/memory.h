// Plain memory that crosses the procedural interface, and the reversal of its bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "ossl/owned.h"

namespace tarnwell {

/// A zero-terminated copy of `text` for a caller, who frees it with `CADB_free`.
char* allocate_text(std::string_view text);

/// Frees memory that the library handed out; null is ignored.
void CADB_free(void* memory);
TARNWELL_OWNED(char, CADB_free);

/// The same as `CADB_free`.
void TARNLIB_mem_free(void* memory);

/// Wipes `size` bytes of the memory, then frees it; null is ignored.
void TARNLIB_mem_clear_free(void* memory, int size);

/// Reverses `size` bytes in place, turning a big-endian value little-endian or back, and returns `bytes`.
/// Null, or a size below 1, changes nothing.
uint8_t* TARNLIB_invert(uint8_t* bytes, int size);

}  // namespace tarnwell
