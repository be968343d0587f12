#include "gost/cipher/goste_rounds.h"

namespace tarnwell::gost28147 {
namespace {

/// Keeps the optimiser from regrouping the sum that `value` is part of.
[[gnu::always_inline]] inline uint32_t settled(uint32_t value) {
  asm("" : "+r"(value));
  return value;
}

/// `round` for a lone block, whose speed is the length of the chain from one round to the next: the lookups
/// are combined as a tree, in the order in which they arrive. They have no bits in common.
[[gnu::always_inline]] inline uint32_t serial_round(const ExpandedSbox& table, uint32_t half, uint32_t sum) {
  const auto& [t0, t1, t2, t3] = table.words;
  const uint32_t early = settled(settled(half ^ t0[sum & 0xFF]) ^ t3[sum >> 24]);
  const uint32_t late = settled(t1[(sum >> 8) & 0xFF] | t2[(sum >> 16) & 0xFF]);
  return early ^ late;
}

/// Returns N1 in the low half: the last round exchanges the halves like any other.
template <const auto& schedule>
uint64_t run_rounds(const ExpandedSbox& table, const KeyWords& key, uint64_t block) {
  uint32_t n1 = low_half(block);
  uint32_t n2 = high_half(block);
#pragma GCC unroll 16
  for (size_t i = 0; i < schedule.size(); i += 2) {
    n2 = serial_round(table, n2, n1 + key[schedule[i]]);
    n1 = serial_round(table, n1, n2 + key[schedule[i + 1]]);
  }
  return block_of(n1, n2);
}

uint64_t exchange_halves(uint64_t block) { return block_of(high_half(block), low_half(block)); }

}  // namespace

uint64_t encrypt_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block) {
  return exchange_halves(run_rounds<encryption>(table, key, block));
}

uint64_t decrypt_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block) {
  return exchange_halves(run_rounds<decryption>(table, key, block));
}

uint64_t mac_block(const ExpandedSbox& table, const KeyWords& key, uint64_t block) {
  return run_rounds<mac_cycle>(table, key, block);
}

}  // namespace tarnwell::gost28147
