// The rounds of GOST 28147-89 (RFC 5830 sections 5 and 8), which Magma and GOST R 34.11-94 share.
//
// A block is a 64-bit number with N1 in its low half: 8 bytes read little-endian, or for Magma big-endian.
#pragma once

#include <array>
#include <cstdint>

#include "gost/cipher/sbox_table.h"
#include "gost/mask/masked_key.h"

namespace tarnwell::gost28147 {

inline constexpr size_t block_size = 8;

enum class Direction { decrypt, encrypt };

/// Which key word each round takes.
template <size_t Rounds>
using Schedule = std::array<uint8_t, Rounds>;

// clang-format off
inline constexpr Schedule<32> encryption = {0, 1, 2, 3, 4, 5, 6, 7,  0, 1, 2, 3, 4, 5, 6, 7,
                                            0, 1, 2, 3, 4, 5, 6, 7,  7, 6, 5, 4, 3, 2, 1, 0};
inline constexpr Schedule<32> decryption = {0, 1, 2, 3, 4, 5, 6, 7,  7, 6, 5, 4, 3, 2, 1, 0,
                                            7, 6, 5, 4, 3, 2, 1, 0,  7, 6, 5, 4, 3, 2, 1, 0};
inline constexpr Schedule<16> mac_cycle  = {0, 1, 2, 3, 4, 5, 6, 7,  0, 1, 2, 3, 4, 5, 6, 7};
// clang-format on

constexpr const Schedule<32>& schedule_of(Direction direction) {
  return direction == Direction::encrypt ? encryption : decryption;
}

constexpr uint32_t low_half(uint64_t block) { return static_cast<uint32_t>(block); }
constexpr uint32_t high_half(uint64_t block) { return static_cast<uint32_t>(block >> 32); }
constexpr uint64_t block_of(uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; }

/// One round: `half` XOR the round function of `sum`, which is the other half plus the key word.
[[gnu::always_inline]] inline uint32_t round(const ExpandedSbox& table, uint32_t half, uint32_t sum) {
  const auto& [t0, t1, t2, t3] = table.words;
  return half ^ t0[sum & 0xFF] ^ t3[sum >> 24] ^ t1[(sum >> 8) & 0xFF] ^ t2[(sum >> 16) & 0xFF];
}

/// Takes several blocks through the 32 rounds side by side, so that the lookups of one hide the latency of
/// the others. `key_of(lane)` gives the key of each.
template <size_t Lanes>
[[gnu::always_inline]] inline void crypt_lanes(const ExpandedSbox& table, const Schedule<32>& schedule,
                                               auto key_of, std::array<uint64_t, Lanes>& blocks) {
  std::array<uint32_t, Lanes> n1;
  std::array<uint32_t, Lanes> n2;
#pragma GCC unroll 8
  for (size_t lane = 0; lane < Lanes; ++lane) {
    n1[lane] = low_half(blocks[lane]);
    n2[lane] = high_half(blocks[lane]);
  }
  for (size_t i = 0; i < schedule.size(); i += 2) {
#pragma GCC unroll 8
    for (size_t lane = 0; lane < Lanes; ++lane)
      n2[lane] = round(table, n2[lane], n1[lane] + key_of(lane)[schedule[i]]);
#pragma GCC unroll 8
    for (size_t lane = 0; lane < Lanes; ++lane)
      n1[lane] = round(table, n1[lane], n2[lane] + key_of(lane)[schedule[i + 1]]);
  }
#pragma GCC unroll 8
  for (size_t lane = 0; lane < Lanes; ++lane) blocks[lane] = block_of(n2[lane], n1[lane]);
}

/// One block, for the modes in which each waits for the one before.
uint64_t encrypt_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block);
uint64_t decrypt_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block);

/// The 16 rounds of the MAC.
uint64_t mac_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block);

}  // namespace tarnwell::gost28147
