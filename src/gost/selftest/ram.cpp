/*
 * Tests a buffer by splitting it into an unaligned head, whole words and a tail, and running the
 * same patterns over each part.
 */
#include "gost/selftest/ram.h"

#include <algorithm>
#include <cstdint>

namespace tarnwell {
namespace {

using Word = uintptr_t;

template <class Cell>
bool holds_patterns(volatile Cell* cells, size_t count) {
  constexpr Cell ones = static_cast<Cell>(~Cell{}) / 0xFF;  // 0x01 in every byte.
  Cell difference = 0;
  for (const uint8_t byte : {0xFF, 0xAA, 0x55, 0x00}) {
    const Cell pattern = ones * byte;
    // The whole run is written before any of it is read back, so a cell that a later write
    // disturbs is noticed too.
    for (size_t i = 0; i < count; ++i) cells[i] = pattern;
    for (size_t i = 0; i < count; ++i) difference |= cells[i] ^ pattern;
  }
  return difference == 0;
}

}  // namespace

int TARNLIB_check_ram(void* buffer, int length) {
  if (length <= 0) return 1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // With 8-byte words, address 0x1005 and length 20 give head 3, words 2 and tail 1.
  const size_t head = std::min<size_t>(length, -reinterpret_cast<uintptr_t>(bytes) % sizeof(Word));
  const size_t words = (length - head) / sizeof(Word);
  const size_t tail = (length - head) % sizeof(Word);

  if (holds_patterns(bytes, head) && holds_patterns(reinterpret_cast<Word*>(bytes + head), words) &&
      holds_patterns(bytes + length - tail, tail)) {
    return 1;
  }
  return fail_with(LastError::internal);
}

}  // namespace tarnwell
