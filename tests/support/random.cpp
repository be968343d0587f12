#include "support/random.h"

#include <algorithm>

namespace tarnwell {

Bytes TestRandom::bytes(size_t length) {
  Bytes result(length);
  for (uint8_t& byte : result) byte = engine_();
  return result;
}

std::vector<Piece> TestRandom::split(size_t length, size_t unit, std::vector<size_t> cuts) {
  cuts.push_back(length);
  std::vector<Piece> pieces;
  size_t offset = 0;
  for (const size_t cut : cuts) {
    const size_t end = std::min(cut, length);
    while (offset < end) {
      const size_t longest = below(2) == 0 ? 20 : 600;
      const size_t size = std::min((below(longest) / unit + 1) * unit, end - offset);
      pieces.push_back({offset, size});
      offset += size;
    }
  }
  return pieces;
}

}  // namespace tarnwell
