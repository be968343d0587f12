/*
 * Computes GOST R 34.11-94. An init sets the S-box table and the start vector, GOSTH_update cuts
 * the message into 32-byte blocks, and absorb_block runs step on each and adds it to `sigma`.
 * GOSTH_final then steps over the length and that sum. A Number holds 256 bits in four words, the
 * least significant first. Without a table, which a failed init leaves behind, update and final
 * refuse to work.
 */
#include "gost/hash/gosth.h"

#include <algorithm>

#include "frame/error/codes/goste.h"
#include "gost/cipher/goste_rounds.h"
#include "gost/hash/blocks.h"
#include "gost/mask/stack.h"
#include "gost/selftest/ram.h"
#include "gost/selftest/symmetric.h"

namespace tarnwell {
namespace {

using Number = GOSTH::Number;

[[gnu::always_inline]] inline Number operator^(const Number& a, const Number& b) {
  return {a[0] ^ b[0], a[1] ^ b[1], a[2] ^ b[2], a[3] ^ b[3]};
}

// The transformations A, P and psi of RFC 5831 section 5.

[[gnu::always_inline]] inline Number transform_a(const Number& y) { return {y[1], y[2], y[3], y[0] ^ y[1]}; }

/// Exchanges the bits of `high` under `mask` with those of `low` that lie `shift` above them.
[[gnu::always_inline]] inline void exchange(uint64_t& low, uint64_t& high, int shift, uint64_t mask) {
  const uint64_t difference = ((low >> shift) ^ high) & mask;
  high ^= difference;
  low ^= difference << shift;
}

/// Key word i is byte i of each of the four words: two 4 x 4 transpositions side by side.
[[gnu::always_inline]] inline void transform_p(Number y, KeyWords& key) {
  constexpr uint64_t even_bytes = 0x00FF00FF00FF00FF;
  constexpr uint64_t even_pairs = 0x0000FFFF0000FFFF;
  exchange(y[0], y[1], 8, even_bytes);
  exchange(y[2], y[3], 8, even_bytes);
  exchange(y[0], y[2], 16, even_pairs);
  exchange(y[1], y[3], 16, even_pairs);
#pragma GCC unroll 4
  // Row i now holds byte i of the four words in its low half and byte i + 4 in its high half, so
  // y[1] gives key[1] and key[5].
  for (size_t i = 0; i < y.size(); ++i) {
    key[i] = gost28147::low_half(y[i]);
    key[i + 4] = gost28147::high_half(y[i]);
  }
}

/// The 64 bits that begin `pairs` 16-bit words into `low` and run on into `high`.
[[gnu::always_inline]] inline uint64_t window(uint64_t low, uint64_t high, int pairs) {
  // `pairs` must be 1 to 3. With 0 the left shift would be by 64 bits, which is undefined, so psi
  // leaves the windows out when no steps remain.
  return low >> (16 * pairs) | high << (64 - 16 * pairs);
}

/// psi is a shift register of 16-bit words that feeds back words 0, 1, 2, 3, 12 and 15. These are its next
/// four words; the last two lines add to each the one before it, which by then is word 15.
[[gnu::always_inline]] inline uint64_t psi_feedback(const Number& y) {
  uint64_t next =
      y[0] ^ window(y[0], y[1], 1) ^ window(y[0], y[1], 2) ^ window(y[0], y[1], 3) ^ y[3] ^ y[3] >> 48;
  // With 16-bit words a, b, c, d, lowest first, this gives a, a^b, b^c, c^d, and the next line
  // makes that a, a^b, a^b^c, a^b^c^d.
  next ^= next << 16;
  return next ^ next << 32;
}

template <int Times>
[[gnu::always_inline]] inline Number psi(Number y) {
#pragma GCC unroll 15
  // Four steps of the register move it by exactly one 64-bit word. psi<61> thus makes 15 such
  // rounds and one single step, and psi<1> the single step alone.
  for (int i = 0; i < Times / 4; ++i) y = {y[1], y[2], y[3], psi_feedback(y)};
  if constexpr (constexpr int rest = Times % 4; rest != 0) {
    y = {window(y[0], y[1], rest), window(y[1], y[2], rest), window(y[2], y[3], rest),
         window(y[3], psi_feedback(y), rest)};
  }
  return y;
}

/// The step function of RFC 5831 section 6.
[[gnu::noinline]] void step(GOSTH& context, const Number& block) {
  constexpr Number c3 = {0xFF00FF00FF00FF00, 0x00FF00FF00FF00FF, 0xFF0000FF00FFFF00, 0xFF00FFFF000000FF};
  Number& hash = context.hash;

  Secret<std::array<KeyWords, 4>> keys;
  Number u = hash;
  Number v = block;
#pragma GCC unroll 4
  for (size_t j = 0; j < keys.size(); ++j) {
    // Only the third key takes a constant; those that the standard gives for the second and the
    // fourth are zero.
    if (j == 2) u = u ^ c3;
    transform_p(u ^ v, keys[j]);
    u = transform_a(u);
    v = transform_a(transform_a(v));
  }

  // Encrypted in a copy, for the last line still needs the old hash.
  Number encrypted = hash;
  const auto key_of = [&keys](size_t quarter) -> const KeyWords& { return keys[quarter]; };
  gost28147::crypt_lanes(*context.table, gost28147::encryption, key_of, encrypted);
  hash = psi<61>(hash ^ psi<1>(block ^ psi<12>(encrypted)));
}

void absorb_block(GOSTH& context, const uint8_t* bytes) {
  Secret<Number> block;
  // Takes the first byte of the message as the least significant, which relies on a little-endian
  // host.
  std::memcpy(block.data(), bytes, gosth_size);
  step(context, block);
  add_to(context.sigma, block);
}

int init_by_id(decltype(GOSTH_init) init, GOSTH* context, const uint8_t* start_vector, SboxId sbox_id) {
  const uint8_t* sbox = GOSTH_nid2sbox(sbox_id);
  if (sbox != nullptr) return init(context, start_vector, sbox);
  // An unknown S-box also ends any message that the context had begun.
  GOSTH_clean(context);
  return fail_with(LastError::bad_argument);
}

}  // namespace

GOSTH* GOSTH_new() { return new_in_tested_ram<GOSTH>({Lib::goste, GosteFunction::GOSTH_new}); }

void GOSTH_clean(GOSTH* context) {
  if (context != nullptr) *context = GOSTH{};
}

void GOSTH_free(GOSTH* context) { delete context; }

GOSTH* GOSTH_clone(const GOSTH* context) {
  GOSTH* copy = context != nullptr ? GOSTH_new() : nullptr;
  if (copy != nullptr) *copy = *context;
  return copy;
}

int CP_GOSTH_init(GOSTH* context, const uint8_t* start_vector, const uint8_t* sbox) {
  if (context == nullptr) return fail_with(LastError::bad_argument);
  // Cleaning comes first, so that a failed check leaves no table. It also resets
  // `pads_empty_message`, which is why GOSTH_init sets that flag only afterwards.
  GOSTH_clean(context);
  if (!GOSTH_check()) return 0;
  context->table = table_of(sbox != nullptr ? sbox : GOSTH_get_sbox());
  if (start_vector != nullptr) std::memcpy(context->hash.data(), start_vector, gosth_size);
  return 1;
}

int GOSTH_init(GOSTH* context, const uint8_t* start_vector, const uint8_t* sbox) {
  if (!CP_GOSTH_init(context, start_vector, sbox)) return 0;
  context->pads_empty_message = true;
  return 1;
}

int GOSTH_hash_init(GOSTH* context, const uint8_t* start_vector, SboxId sbox_id) {
  return init_by_id(GOSTH_init, context, start_vector, sbox_id);
}

int CP_GOSTH_hash_init(GOSTH* context, const uint8_t* start_vector, SboxId sbox_id) {
  return init_by_id(CP_GOSTH_init, context, start_vector, sbox_id);
}

int GOSTH_update(GOSTH* context, const void* data, int length) {
  if (context == nullptr || data == nullptr || !context->table) return fail_with(LastError::bad_argument);
  // A length of 0 gives the same result as a failure, so GOSTH_digest makes no call for an empty
  // message.
  if (length <= 0) return 0;

  absorb_in_blocks(context->buffer, context->length % gosth_size, bytes_at(data, length),
                   [context](const uint8_t* block) { absorb_block(*context, block); });
  // Counted only now, because the number of bytes held in the buffer is derived from the old
  // length.
  context->length += length;
  wipe_stack();
  return length;
}

int GOSTH_final(GOSTH* context, uint8_t* out) {
  const Failure fail{Lib::goste, GosteFunction::GOSTH_final};
  if (context == nullptr || out == nullptr || !context->table) return fail_with(LastError::bad_argument);

  const size_t held = context->length % gosth_size;
  if (held != 0 || (context->length == 0 && context->pads_empty_message)) {
    // After 35 bytes, 3 are held and 29 zeros follow them. The padded block goes into `sigma`, but
    // the length stays 35.
    std::fill(context->buffer.begin() + held, context->buffer.end(), 0);
    absorb_block(*context, context->buffer.data());
  }
  // These two call step directly, since neither the length nor the sum may enter `sigma`. The
  // three bits that the shift pushes out of the first word go into the second.
  step(*context, {context->length << 3, context->length >> 61, 0, 0});  // The length in bits.
  step(*context, context->sigma);
  wipe_stack();

  if (!TARNLIB_check_ram(out, gosth_size)) return fail(Reason::check_ram_failure);
  // The highest word goes first, each in big-endian order, which gives the reversed digest.
  for (size_t i = 0; i < 4; ++i) store_be(out + i * sizeof(uint64_t), context->hash[3 - i]);
  return gosth_size;
}

uint8_t* GOSTH_digest(const void* data, int length, const uint8_t* start_vector, const uint8_t* sbox,
                      uint8_t* out) {
  // A result returned in this buffer lasts until the thread's next call without `out`.
  constinit thread_local std::array<uint8_t, gosth_size> thread_out{};
  if (out == nullptr) out = thread_out.data();

  GOSTH context;
  if (!GOSTH_init(&context, start_vector, sbox)) return nullptr;
  if (length != 0 && GOSTH_update(&context, data, length) != length) return nullptr;
  return GOSTH_final(&context, out) ? out : nullptr;
}

}  // namespace tarnwell
