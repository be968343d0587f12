/*
 * Runs independent blocks through the cipher, with the AVX2 kernel where it may and the portable
 * one elsewhere. The portable kernel takes groups of four and then single blocks; the AVX2 kernel
 * also hands it the blocks left over from its own groups.
 */
#include "gost/cipher/goste_blocks.h"

#include <atomic>

#include "frame/base/bytes.h"

namespace tarnwell::gost28147 {
namespace {

constexpr size_t lanes = 4;

constinit std::atomic<bool> portable_kernel_only{false};

/// Between a block's bytes read little-endian and its value, either way.
uint64_t ordered(uint64_t block, BlockOrder order) {
  // The swap undoes itself, so one function serves on the way in and out. Bytes 01 to 08 load as
  // 0x0807060504030201 and become 0x0102030405060708.
  return order == BlockOrder::big_endian ? byte_swap(block) : block;
}

void crypt_group(const BlockCipher& cipher, const uint8_t* in, uint8_t* out) {
  std::array<uint64_t, lanes> blocks;
  for (size_t i = 0; i < lanes; ++i)
    blocks[i] = ordered(load_le<uint64_t>(in + i * block_size), cipher.order);
  // All lanes share one key, so the lane number is ignored. The stated return type keeps the
  // lambda from returning a copy of the key.
  const auto same_key = [&key = cipher.key](size_t) -> const KeyWords& { return key; };
  crypt_lanes(cipher.table, schedule_of(cipher.direction), same_key, blocks);
  // Nothing is written before the whole group has been read, so `out` may be `in`.
  for (size_t i = 0; i < lanes; ++i) store_le(out + i * block_size, ordered(blocks[i], cipher.order));
}

void crypt_one(const BlockCipher& cipher, const uint8_t* in, uint8_t* out) {
  const auto crypt = cipher.direction == Direction::encrypt ? encrypt_block : decrypt_block;
  const uint64_t block = ordered(load_le<uint64_t>(in), cipher.order);
  store_le(out, ordered(crypt(cipher.table, cipher.key, block), cipher.order));
}

}  // namespace

void crypt_blocks_portable(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count) {
  size_t done = 0;
  // `done` never passes `count`, so the difference cannot wrap. Ten blocks make two groups and two
  // single blocks.
  for (; count - done >= lanes; done += lanes)
    crypt_group(cipher, in + done * block_size, out + done * block_size);
  for (; done < count; ++done) crypt_one(cipher, in + done * block_size, out + done * block_size);
}

bool has_avx2() { return __builtin_cpu_supports("avx2"); }

void set_portable_kernel_only(bool only) { portable_kernel_only.store(only); }

void crypt_blocks(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count) {
  // Asked anew at each call. The flag can only turn the vectors off, never force them on a
  // processor without AVX2.
  const bool vectors = has_avx2() && !portable_kernel_only.load();
  (vectors ? crypt_blocks_avx2 : crypt_blocks_portable)(cipher, in, out, count);
}

}  // namespace tarnwell::gost28147
