// Many independent blocks under one key: the routine behind ECB, counter mode, and CBC and CFB decryption,
// of GOST 28147-89 and of Magma alike.
#pragma once

#include <cstddef>

#include "gost/cipher/goste_rounds.h"

namespace tarnwell::gost28147 {

/// How the 8 bytes of a block are read: little-endian for GOST 28147-89, big-endian for Magma.
enum class BlockOrder { little_endian, big_endian };

struct BlockCipher {
  const ExpandedSbox& table;
  const KeyWords& key;
  Direction direction;
  BlockOrder order = BlockOrder::little_endian;
};

/// Transforms `count` blocks with the best kernel that the processor has. `out` is `in`, or apart from it.
void crypt_blocks(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count);

/// The kernels, for tests to compare. Both take any count; the second needs `has_avx2`.
void crypt_blocks_portable(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count);
void crypt_blocks_avx2(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count);
bool has_avx2();

/// Lets the benchmark time the modes as a processor without AVX2 would run them.
void set_portable_kernel_only(bool only);

}  // namespace tarnwell::gost28147
