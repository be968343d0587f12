/*
 * Hands out text in malloc memory and takes memory back through free, wiping it first on request.
 */
#include "frame/base/memory.h"

#include <algorithm>
#include <cstdlib>

#include "frame/base/secret.h"

namespace tarnwell {

char* allocate_text(std::string_view text) {
  // The extra byte holds the terminator, so an empty text still gives a valid string of one byte.
  auto* copy = static_cast<char*>(allocated(std::malloc(text.size() + 1)));
  *std::ranges::copy(text, copy).out = '\0';
  return copy;
}

void CADB_free(void* memory) { std::free(memory); }

void TARNLIB_mem_free(void* memory) { CADB_free(memory); }

void TARNLIB_mem_clear_free(void* memory, int size) {
  if (memory != nullptr && size > 0) wipe(memory, size);
  CADB_free(memory);
}

uint8_t* TARNLIB_invert(uint8_t* bytes, int size) {
  if (bytes != nullptr && size > 0) std::reverse(bytes, bytes + size);
  return bytes;
}

}  // namespace tarnwell
