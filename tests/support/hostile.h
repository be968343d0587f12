// Damaged copies of a good encoding, for readers that must refuse or survive whatever they are handed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <memory>

#include "frame/base/bytes.h"

namespace tarnwell {

/// Calls `check` with each proper prefix of `good`, the empty one first. Each lies in a buffer of its own
/// size, so that the sanitizers see any read past the end, and must come back as it went.
void for_each_cut(ByteView good, std::invocable<ByteView> auto check) {
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut to " << cut << " bytes");
    const auto part = std::make_unique<uint8_t[]>(cut);
    std::copy_n(good.begin(), cut, part.get());
    check(ByteView{part.get(), cut});
    EXPECT_TRUE(std::ranges::equal(ByteView{part.get(), cut}, good.first(cut)));
  }
}

/// Calls `check` with `good` for each of its bits flipped in turn, in a buffer that must come back as it
/// went.
void for_each_flipped_bit(ByteView good, std::invocable<ByteView> auto check) {
  for (size_t at = 0; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE(testing::Message() << "bit " << bit << " of byte " << at << " flipped");
      Bytes damaged{good.begin(), good.end()};
      damaged[at] ^= 1 << bit;
      const Bytes handed = damaged;
      check(ByteView{damaged});
      EXPECT_EQ(damaged, handed);
    }
  }
}

}  // namespace tarnwell
