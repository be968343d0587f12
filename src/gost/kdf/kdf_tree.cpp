/*
 * Derives output of a chosen length by running HMAC once per 32-byte block over the block's
 * number, the label, a zero byte, the seed and the output's bit length. The key is set up once,
 * and each block goes on from a copy of that state. The sizes are checked before any output is
 * written, but a failure in a later block leaves the earlier ones in `output`.
 */
#include "gost/kdf/kdf_tree.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "frame/error/codes/tc26alg.h"
#include "frame/error/failure.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/hmac.h"

namespace tarnwell {
namespace {

constexpr int block_size = 32;
constexpr int max_counter_size = 4;

/// The fewest bytes that hold the number, but at least one.
int size_of(uint64_t number) { return (std::bit_width(number | 1) + CHAR_BIT - 1) / CHAR_BIT; }

// All eight bytes are stored big-endian and the last `size` of them are hashed: 256 in 2 bytes
// gives 01 00. `size` must lie between 1 and 8.
bool update_with_number(HMAC_CTX& hmac, uint64_t number, int size) {
  std::array<uint8_t, sizeof number> bytes;
  store_be(bytes.data(), number);
  return HMAC_Update(&hmac, bytes.end() - size, size);
}

// Null data counts as success and adds nothing; a negative length fails only when there is data.
bool update_if_given(HMAC_CTX& hmac, const void* data, int length) {
  return data == nullptr || (length >= 0 && HMAC_Update(&hmac, data, length));
}

}  // namespace

int KDF_TREE_GOSTR3411_2012_256(const uint8_t* key, int key_length, const void* label, int label_length,
                                const uint8_t* seed, int seed_length, uint8_t* output, int output_length,
                                int counter_size) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::KDF_TREE_GOSTR3411_2012_256};
  if (key == nullptr || output == nullptr || output_length < 0) return fail(Reason::internal_error);

  const uint64_t bits = uint64_t{CHAR_BIT} * output_length;
  // Rounds up without overflowing near the largest int: 32 bytes give 31 / 32 + 1 = 1 block and 33
  // give 2. An output of 0 bytes still runs one block and copies nothing from it.
  const int blocks = std::max(output_length - 1, 0) / block_size + 1;
  // A one-byte counter reaches 255 blocks, or 8160 bytes; block 256 needs two.
  if (counter_size < size_of(blocks) || counter_size > max_counter_size) return fail(Reason::internal_error);

  HMAC_CTX keyed;
  if (!HMAC_Init(&keyed, key, key_length, EVP_tc26_gost3411_2012_256())) return fail(Reason::internal_error);

  for (int i = 0; i < blocks; ++i) {
    HMAC_CTX hmac = keyed;
    SecretArray<block_size> block;
    const bool derived =
        update_with_number(hmac, i + 1, counter_size) && update_if_given(hmac, label, label_length) &&
        update_with_number(hmac, 0, 1) && update_if_given(hmac, seed, seed_length) &&
        update_with_number(hmac, bits, size_of(bits)) && HMAC_Final(&hmac, block.data(), nullptr);
    if (!derived) return fail(Reason::internal_error);

    const int offset = i * block_size;
    // The last block may be cut: for 40 bytes the second one has offset 32 and gives 8.
    std::copy_n(block.begin(), std::min(block_size, output_length - offset), output + offset);
  }
  return 1;
}

}  // namespace tarnwell
