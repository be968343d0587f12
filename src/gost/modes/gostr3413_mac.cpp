// OMAC (GOST R 34.13-2015 section 5.6) and OMAC-ACPKM-Master (RFC 8645 section 6.3.6).
#include <algorithm>

#include "frame/error/codes/gostr3413.h"
#include "frame/error/failure.h"
#include "gost/modes/gostr3413_inner.h"

namespace tarnwell {
namespace {

using Block = GOSTR3413::Block;
using State = GOSTR3413::State;

/// Draws the cipher's key and K1 of the next section from the generator's gamma.
bool next_section(GOSTR3413& context) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_mac_update};
  if (!context.kdf) return fail(Reason::null_parameter);

  constexpr size_t key_size = GOSTR3413_METHOD::key_size;
  State& state = context.state;
  // The generator runs in CTR mode, which xors its gamma into the input, so a zeroed buffer comes
  // back as bare gamma: first the key, then n bytes of K1. With a 16-byte block that is 32 + 16 =
  // 48 bytes.
  SecretArray<key_size + GOSTR3413_METHOD::max_block_size> material{};
  const int length = static_cast<int>(key_size + state.n);
  if (context.kdf->update(context.kdf.get(), material.data(), length, material.data(), nullptr) != length ||
      !context.method->init(context.cipher.get(), material.data(), GOSTR3413_METHOD::encryption)) {
    return fail(Reason::internal_error);
  }
  std::copy_n(&material[key_size], state.n, state.section_k1.begin());
  state.section_count = 0;
  return true;
}

// The generator is a second context of the same cipher in CTR mode, with a section size of its
// own. It lives on between sections, so each call of `next_section` takes up the gamma where the
// last one stopped.
bool start_key_generator(GOSTR3413& context, const uint8_t* key) {
  Block iv;
  iv.fill(0xFF);
  context.kdf.reset(GOSTR3413_new(context.method));
  context.kdf->acpkm_section = context.acpkm_key_section;
  return GOSTR3413_init(context.kdf.get(), key, iv.data(), GOSTR3413_METHOD::encryption, Gostr3413Mode::ctr,
                        8 * context.method->block_len, 0);
}

/// Counts one more block, and first changes the key if the section is full.
bool admit_block(GOSTR3413& context) {
  // Sections are counted in bytes, and a size of zero means one key throughout. With a section of
  // 32 and n = 16, two blocks bring the count to 32, and the third draws a new key before it is
  // counted.
  if (context.acpkm_section == 0) return true;
  State& state = context.state;
  if (state.section_count >= context.acpkm_section && !next_section(context)) return false;
  state.section_count += state.n;
  return true;
}

void chain(GOSTR3413& context, const uint8_t* block) {
  uint8_t* mac = context.state.mac.data();
  xor_bytes(mac, block, mac, context.state.n);
  encrypt_block(context, mac, mac);
}

/// Multiplies by x in GF(2^64) or GF(2^128), without a branch on the secret.
void double_key(Block& key, size_t n) {
  const uint8_t reduction = n == 8 ? 0x1B : 0x87;
  // The bit that the shift drops decides on the reduction. `-carry` is zero or all ones, so the
  // constant is masked, not chosen: for n = 8, 0x80 followed by zeros becomes zeros followed by
  // 0x1B.
  const uint8_t carry = key[0] >> 7;
  for (size_t i = 0; i + 1 < n; ++i) key[i] = key[i] << 1 | key[i + 1] >> 7;
  key[n - 1] = key[n - 1] << 1 ^ (reduction & -carry);
}

// With a generator, K1 came along with the section's key. Otherwise it is the encrypted zero
// block, doubled, so the cipher must already be keyed.
Secret<Block> k1_of(GOSTR3413& context) {
  if (context.kdf) return context.state.section_k1;
  Secret<Block> key{};
  encrypt_block(context, key.data(), key.data());
  double_key(key, context.state.n);
  return key;
}

/// Pads the last block if it is short, and adds K1 or K2 to it.
void seal_last_block(GOSTR3413& context) {
  State& state = context.state;
  Secret<Block> key = k1_of(context);
  // With n = 16, a last block of 5 bytes gets 0x80 at index 5 and zeros from 6 to 15, and K1 is
  // doubled again into K2. A full block keeps K1, which tells it from a short one whose padding
  // gives the same bytes.
  if (state.pos < state.n) {
    std::fill(state.buf.begin() + state.pos, state.buf.end(), 0);
    if (state.pos > 0) state.buf[state.pos] = 0x80;
    double_key(key, state.n);
  }
  xor_bytes(state.buf.data(), key.data(), state.buf.data(), state.n);
}

}  // namespace

// With sections, the given key reaches only the generator, and the cipher starts on the first key
// drawn from it. A failure leaves `mac_running` false, so update and final refuse.
bool start_omac(GOSTR3413& context, const uint8_t* key) {
  context.state.mac_running =
      context.acpkm_section == 0
          ? context.method->init(context.cipher.get(), key, GOSTR3413_METHOD::encryption) != 0
          : start_key_generator(context, key) && next_section(context);
  return context.state.mac_running;
}

int GOSTR3413_mac_update(GOSTR3413* context, const void* data, int length) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_mac_update};
  if (context == nullptr || data == nullptr) return fail(Reason::null_parameter);
  if (length < 0) return fail(Reason::invalid_parameter);
  State& state = context->state;
  if (!state.mac_running) return fail(Reason::illegal_state);

  // The last block is treated apart, so a block waits in `buf` until a byte follows it.
  for (ByteView rest = bytes_at(data, length); !rest.empty();) {
    // For 32 bytes at n = 16, the first block is chained once the second arrives, and the second
    // stays in `buf` with `pos` at 16 for the final to seal.
    if (state.pos == state.n) {
      if (!admit_block(*context)) {
        stop_message(*context);
        return fail(Reason::internal_error).returning(length - static_cast<int>(rest.size()));
      }
      chain(*context, state.buf.data());
      state.pos = 0;
    }
    const size_t taken = std::min(state.n - state.pos, rest.size());
    std::copy_n(rest.data(), taken, &state.buf[state.pos]);
    state.pos += taken;
    rest = rest.subspan(taken);
  }
  return length;
}

int GOSTR3413_mac_final(GOSTR3413* context, uint8_t* mac, int* length) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_mac_final};
  if (length != nullptr) *length = 0;
  if (context == nullptr || mac == nullptr) return fail(Reason::null_parameter);
  const State& state = context->state;
  if (!state.mac_running) return fail(Reason::illegal_state);
  // This has to come before the sealing: a full section changes both the key and K1, and the last
  // block needs those of its own section.
  if (!admit_block(*context)) {
    stop_message(*context);
    return fail(Reason::internal_error);
  }

  seal_last_block(*context);
  chain(*context, state.buf.data());
  const int written = static_cast<int>(state.s);
  std::copy_n(state.mac.begin(), written, mac);
  if (length != nullptr) *length = written;
  stop_message(*context);
  return written;
}

}  // namespace tarnwell
