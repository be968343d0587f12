// Test data that looks random and is the same in every run and on every architecture.
#pragma once

#include <random>
#include <vector>

#include "frame/base/bytes.h"

namespace tarnwell {

/// A stretch of a message, as one update call gets it.
struct Piece {
  size_t offset;
  size_t length;
};

class TestRandom {
 public:
  explicit TestRandom(uint32_t seed = 1) : engine_{seed} {}

  /// From 0 to `bound` - 1.
  size_t below(size_t bound) { return engine_() % bound; }

  Bytes bytes(size_t length);

  /// Cuts `length` bytes into consecutive pieces, none empty, each a multiple of `unit` (but for the last,
  /// if `length` is none). About half are a few units long and the others up to a few hundred bytes. Each
  /// offset in `cuts`, which must ascend, is the end of a piece.
  std::vector<Piece> split(size_t length, size_t unit = 1, std::vector<size_t> cuts = {});

 private:
  std::mt19937 engine_;
};

}  // namespace tarnwell
