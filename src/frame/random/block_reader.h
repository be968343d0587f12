// Serves requests of any size from a source that produces whole blocks.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>

#include "frame/base/secret.h"

namespace tarnwell {

/// What is left of a block serves the next request. Bytes are wiped from the block as they are handed out.
template <size_t Size>
struct BlockReader {
  using Block = std::array<uint8_t, Size>;

  Block block{};
  size_t unread = 0;  ///< At the block's end.

  /// Returns the number of bytes delivered, which is short when `refill` gives false.
  size_t read(MutableByteView output, std::predicate<Block&> auto&& refill) {
    size_t delivered = 0;
    while (delivered < output.size()) {
      if (unread == 0) {
        if (!refill(block)) break;
        unread = Size;
      }
      uint8_t* next = &block[Size - unread];
      const size_t count = std::min(unread, output.size() - delivered);
      std::copy_n(next, count, &output[delivered]);
      wipe(next, count);
      unread -= count;
      delivered += count;
    }
    return delivered;
  }

  void reset() { wipe(*this); }
};

}  // namespace tarnwell
