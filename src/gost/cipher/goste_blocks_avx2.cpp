// The AVX2 kernel. A vector holds the same half of eight blocks, and the S-boxes are byte shuffles.
#include <immintrin.h>

#include "gost/cipher/goste_blocks.h"

#define TARNWELL_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

namespace tarnwell::gost28147 {
namespace {

constexpr size_t blocks_in_vector = 8;

struct Halves {
  __m256i n1;
  __m256i n2;
};

/// Every byte of the nibble vectors through the two S-boxes that belong to byte `j` of a word.
TARNWELL_AVX2 __m256i substitute(const ExpandedSbox& table, size_t j, __m256i low, __m256i high) {
  const auto* rows = reinterpret_cast<const __m128i*>(&table.nibbles) + 2 * j;
  return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(rows)), low),
                         _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(rows + 1)), high));
}

TARNWELL_AVX2 __m256i round_function(const ExpandedSbox& table, __m256i sum) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i odd_bytes = _mm256_set1_epi16(-0x100);
  constexpr int odd_pairs = 0b10101010;

  const __m256i low = _mm256_and_si256(sum, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(sum, 4), nibble);
  const __m256i bytes_0_1 =
      _mm256_blendv_epi8(substitute(table, 0, low, high), substitute(table, 1, low, high), odd_bytes);
  const __m256i bytes_2_3 =
      _mm256_blendv_epi8(substitute(table, 2, low, high), substitute(table, 3, low, high), odd_bytes);
  const __m256i word = _mm256_blend_epi16(bytes_0_1, bytes_2_3, odd_pairs);
  return _mm256_or_si256(_mm256_slli_epi32(word, round_rotation),
                         _mm256_srli_epi32(word, 32 - round_rotation));
}

TARNWELL_AVX2 __m256i ordered(__m256i blocks, BlockOrder order) {
  const __m128i reversal = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  return order == BlockOrder::big_endian ? _mm256_shuffle_epi8(blocks, _mm256_broadcastsi128_si256(reversal))
                                         : blocks;
}

/// The blocks come out of order within the vectors; `store` undoes that.
TARNWELL_AVX2 Halves load(const uint8_t* in, BlockOrder order) {
  const auto* vectors = reinterpret_cast<const __m256i*>(in);
  const __m256 first = _mm256_castsi256_ps(ordered(_mm256_loadu_si256(vectors), order));
  const __m256 second = _mm256_castsi256_ps(ordered(_mm256_loadu_si256(vectors + 1), order));
  return {_mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)))};
}

/// N2 goes first, since the last round does not exchange the halves.
TARNWELL_AVX2 void store(uint8_t* out, const Halves& halves, BlockOrder order) {
  auto* vectors = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(vectors, ordered(_mm256_unpacklo_epi32(halves.n2, halves.n1), order));
  _mm256_storeu_si256(vectors + 1, ordered(_mm256_unpackhi_epi32(halves.n2, halves.n1), order));
}

/// Transforms as many whole groups of `Vectors` vectors as `count` holds; returns the blocks done.
template <size_t Vectors>
[[gnu::target("avx2")]] size_t crypt_groups(const BlockCipher& cipher, const uint8_t* in, uint8_t* out,
                                            size_t count) {
  constexpr size_t group_blocks = Vectors * blocks_in_vector;
  const Schedule<32>& schedule = schedule_of(cipher.direction);
  size_t done = 0;
  for (; count - done >= group_blocks; done += group_blocks) {
    std::array<Halves, Vectors> group;
#pragma GCC unroll 8
    for (size_t v = 0; v < Vectors; ++v)
      group[v] = load(in + (done + v * blocks_in_vector) * block_size, cipher.order);
    for (const uint8_t index : schedule) {
      const __m256i key = _mm256_set1_epi32(static_cast<int>(cipher.key[index]));
#pragma GCC unroll 8
      for (Halves& h : group) {
        h = {_mm256_xor_si256(h.n2, round_function(cipher.table, _mm256_add_epi32(h.n1, key))), h.n1};
      }
    }
#pragma GCC unroll 8
    for (size_t v = 0; v < Vectors; ++v)
      store(out + (done + v * blocks_in_vector) * block_size, group[v], cipher.order);
  }
  return done;
}

}  // namespace

void crypt_blocks_avx2(const BlockCipher& cipher, const uint8_t* in, uint8_t* out, size_t count) {
  // A round is a long chain. Eight side by side outnumber the registers, and are the fastest all the same.
  size_t done = crypt_groups<8>(cipher, in, out, count);
  done += crypt_groups<2>(cipher, in + done * block_size, out + done * block_size, count - done);
  crypt_blocks_portable(cipher, in + done * block_size, out + done * block_size, count - done);
}

}  // namespace tarnwell::gost28147
