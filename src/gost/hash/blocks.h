// What both GOST hashes do with a message: cut it into blocks, and add these up as numbers.
#pragma once

#include <algorithm>
#include <array>

#include "frame/base/bytes.h"

namespace tarnwell {

/// Calls `absorb` with each block that `data` completes. The first `held` bytes of `buffer` come before
/// `data`, and the bytes that are left over wait there afterwards.
template <size_t BlockSize>
void absorb_in_blocks(std::array<uint8_t, BlockSize>& buffer, size_t held, ByteView data, auto absorb) {
  while (!data.empty()) {
    const size_t taken = std::min(BlockSize - held, data.size());
    if (taken == BlockSize) {
      absorb(data.data());
    } else {
      std::copy_n(data.data(), taken, &buffer[held]);
      held = (held + taken) % BlockSize;
      if (held == 0) absorb(buffer.data());
    }
    data = data.subspan(taken);
  }
}

/// The words go from the least significant up, and the last carry is dropped.
template <size_t Words>
void add_to(std::array<uint64_t, Words>& sum, const std::array<uint64_t, Words>& term) {
  bool carry = false;
  for (size_t i = 0; i < Words; ++i) {
    const bool first = __builtin_add_overflow(sum[i], term[i], &sum[i]);
    carry = __builtin_add_overflow(sum[i], uint64_t{carry}, &sum[i]) | first;
  }
}

}  // namespace tarnwell
