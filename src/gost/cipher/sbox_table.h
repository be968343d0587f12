// An S-box expanded for the round function, and the tables that all contexts share.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "gost/cipher/sbox_sets.h"

namespace tarnwell {

/// The round function ends with a rotation left by this many bits.
inline constexpr int round_rotation = 11;

struct ExpandedSbox {
  /// `words[j][x]` is the round function's output for the byte x at byte j of its input: substituted, put
  /// back in place and rotated.
  std::array<std::array<uint32_t, 256>, 4> words;
  /// For byte shuffles: K1 to K8, with the outputs of K2, K4, K6 and K8 in the high nibble.
  std::array<std::array<uint8_t, 16>, 8> nibbles;
};

struct SharedSbox {
  const Sbox* sbox;
  ExpandedSbox table;
};

/// The 14 built-in S-boxes. Their tables are made by the compiler.
std::span<const SharedSbox> shared_sboxes();

/// The shared table of `sbox`, known by its content; null when it is not built in.
const ExpandedSbox* find_shared_table(const uint8_t* sbox);

/// A shared table, which it only points to, or a private one, which is wiped when the last copy goes.
using SboxTable = std::shared_ptr<const ExpandedSbox>;

SboxTable table_of(const uint8_t* sbox);

}  // namespace tarnwell
