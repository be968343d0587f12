#include "gost/hash/streebog.h"

#include <algorithm>

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "frame/error/codes/stribog.h"
#include "frame/error/failure.h"
#include "gost/cipher/pi.h"
#include "gost/hash/blocks.h"
#include "gost/hash/streebog_constants.h"

namespace tarnwell {
namespace {

using Number = STRIBOG::Number;
constexpr size_t words = std::tuple_size_v<Number>;
constexpr size_t block_size = STRIBOG::block_size;

/// Entry [k][b] is L of the word that has pi(b) as its byte k and is otherwise zero.
alignas(64) constexpr auto ls_table = [] {
  std::array<std::array<uint64_t, 256>, words> table{};
  for (size_t k = 0; k < table.size(); ++k) {
    for (size_t b = 0; b < Pi.size(); ++b) {
      for (size_t bit = 0; bit < 8; ++bit) {
        if ((Pi[b] >> bit & 1) != 0) table[k][b] ^= streebog::matrix_a[63 - (8 * k + bit)];
      }
    }
  }
  return table;
}();

constexpr auto round_constants = [] {
  std::array<Number, std::size(streebog::iteration_constants)> constants{};
  for (size_t i = 0; i < constants.size(); ++i) {
    for (size_t k = 0; k < words; ++k) constants[i][k] = streebog::iteration_constants[i][words - 1 - k];
  }
  return constants;
}();

/// out = LPS(a XOR b); `out` may be either input. P transposes the bytes, so word i of the result is made
/// of byte i of every word.
[[gnu::always_inline]] inline void xlps(const Number& a, const Number& b, Number& out) {
  uint64_t x[words];
#pragma GCC unroll 8
  for (size_t k = 0; k < words; ++k) x[k] = a[k] ^ b[k];
#pragma GCC unroll 4
  for (size_t i = 0; i < words; i += 2) {
    uint64_t even = 0;
    uint64_t odd = 0;
#pragma GCC unroll 8
    for (size_t k = 0; k < words; ++k) {
      even ^= ls_table[k][x[k] & 0xFF];
      odd ^= ls_table[k][x[k] >> 8 & 0xFF];
      x[k] >>= 16;
#ifdef __x86_64__
      asm("" : "+r"(x[k]));  // Keeps the one shift for two bytes; GCC would copy and shift for each.
#endif
    }
    out[i] = even;
    out[i + 1] = odd;
  }
}

/// The compression function: h = g_N(h, m).
void compress(Number& h, const Number& n, const Number& m) {
  Secret<Number> key;
  Secret<Number> state{m};
  xlps(h, n, key);
  for (const Number& constant : round_constants) {
    xlps(state, key, state);
    xlps(key, constant, key);
  }
  for (size_t i = 0; i < words; ++i) h[i] ^= state[i] ^ key[i] ^ m[i];
}

/// Takes in one whole block, of which `used` bytes are the message's.
void absorb(STRIBOG& context, const uint8_t* block, size_t used = block_size) {
  Secret<Number> m;
  std::memcpy(m.data(), block, block_size);
  compress(context.h, context.N, m);
  add_to(context.N, Number{8 * used});
  add_to(context.Sigma, m);
}

bool is_running(const STRIBOG& context) { return context.size != 0; }

/// Leaves the context, if there is one, refusing all but an init.
void stop(STRIBOG* context) {
  if (context != nullptr) wipe(*context);
}

}  // namespace

STRIBOG* STRIBOG_new() { return new STRIBOG{}; }

STRIBOG* STRIBOG_clone(const STRIBOG* source) {
  const Failure fail{Lib::stribog, StribogFunction::STRIBOG_clone};
  if (source == nullptr) return fail(Reason::out_of_memory);
  return new STRIBOG{*source};
}

void STRIBOG_free(STRIBOG* context) {
  stop(context);
  delete context;
}

int STRIBOG_Init(STRIBOG* context, int size) {
  const Failure fail{Lib::stribog, StribogFunction::STRIBOG_Init};
  if (context == nullptr) return fail(Reason::null_parameter);
  stop(context);
  if (size != 256 && size != 512) return fail(Reason::invalid_parameter);

  context->size = size;
  if (size == 256) context->h.fill(0x0101010101010101);
  return 1;
}

int STRIBOG256_Init(STRIBOG* context) { return STRIBOG_Init(context, 256); }

int STRIBOG512_Init(STRIBOG* context) { return STRIBOG_Init(context, 512); }

int STRIBOG_Update(STRIBOG* context, const void* data, size_t length) {
  const Failure fail{Lib::stribog, StribogFunction::STRIBOG_Update};
  if (context == nullptr || data == nullptr) {
    stop(context);
    return fail(Reason::null_parameter);
  }
  if (!is_running(*context)) return fail(Reason::illegal_state);

  absorb_in_blocks(context->block, context->count, bytes_at(data, length),
                   [context](const uint8_t* block) { absorb(*context, block); });
  context->count = (context->count + length) % block_size;
  return 1;
}

int STRIBOG_Final(STRIBOG* context, uint8_t* digest, int* length) {
  const Failure fail{Lib::stribog, StribogFunction::STRIBOG_Final};
  if (context == nullptr || digest == nullptr || length == nullptr) {
    stop(context);
    return fail(Reason::null_parameter);
  }
  if (!is_running(*context)) return fail(Reason::illegal_state);

  std::fill(context->block.begin() + context->count, context->block.end(), 0);
  context->block[context->count] = 0x01;
  absorb(*context, context->block.data(), context->count);
  compress(context->h, Number{}, context->N);
  compress(context->h, Number{}, context->Sigma);

  // The short digest is the more significant half.
  *length = context->size / 8;
  std::ranges::copy(bytes_at(context->h.data(), sizeof context->h).last(*length), digest);
  stop(context);
  return 1;
}

}  // namespace tarnwell
