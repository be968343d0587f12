/*
 * Implements ECB, CBC, counter mode and CFB as work functions that the driver calls on data
 * already copied to the output. Between calls, `block` carries the chaining value or the gamma,
 * and `counter` the counter. `position` has two meanings: the gamma bytes left in counter mode,
 * and the bytes of the block already used in CFB. An init must come before the updates;
 * `GOSTE_init` and `GOSTE_update` choose the functions by the mode word. Key meshing on demand and
 * key diversification are built from the same parts.
 */
#include "gost/cipher/goste_modes.h"

#include <algorithm>

#include "frame/error/failure.h"
#include "gost/cipher/goste_driver.h"
#include "gost/cipher/goste_mac.h"

namespace tarnwell {

using namespace gost28147;

namespace {

/// Room for as many blocks as one call of the many-blocks routine gets.
using Batch = std::array<uint8_t, 1024>;

void crypt_in_place(const GOSTE& context, const KeyWords& key, Direction direction, MutableByteView blocks) {
  crypt_blocks({*context.table, key, direction}, blocks.data(), blocks.data(), blocks.size() / block_size);
}

/// Calls `work(blocks, scratch)` for one batch of blocks after another, with as much scratch memory as
/// blocks.
void in_batches(MutableByteView blocks, auto work) {
  Batch scratch;
  // Noted before `take` shortens `blocks`, so that just the used part is wiped. Empty data gives 0
  // and never reaches `work`, which `shift_feedback` relies on.
  const size_t used = std::min(blocks.size(), scratch.size());
  while (!blocks.empty()) {
    const MutableByteView batch = take(blocks, scratch.size());
    work(batch, MutableByteView{scratch}.first(batch.size()));
  }
  wipe(scratch.data(), used);
}

/// Writes the block before each of `ciphertext` to `previous`, and leaves the last in the register.
void shift_feedback(GOSTE& context, ByteView ciphertext, MutableByteView previous) {
  // With R in the register and the ciphertext C1 C2 C3, `previous` gets R C1 C2 and the register
  // C3. There must be at least one block, or the subtraction below would wrap round.
  std::ranges::copy(context.block, previous.begin());
  std::ranges::copy(ciphertext.first(ciphertext.size() - block_size), previous.begin() + block_size);
  std::ranges::copy(ciphertext.last(block_size), context.block.begin());
}

void ecb(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  crypt_in_place(context, key, context.direction != 0 ? Direction::encrypt : Direction::decrypt, blocks);
}

// Each block needs the ciphertext before it, so the blocks go one at a time. Decryption has all
// the ciphertext at hand and can work in batches.
void cbc_encrypt(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  auto feedback = load_le<uint64_t>(context.block.data());
  for (size_t i = 0; i < blocks.size(); i += block_size) {
    feedback = encrypt_block(*context.table, key, feedback ^ load_le<uint64_t>(&blocks[i]));
    store_le(&blocks[i], feedback);
  }
  store_le(context.block.data(), feedback);
}

void cbc_decrypt(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  in_batches(blocks, [&](MutableByteView batch, MutableByteView previous) {
    // Has to come first: the decryption overwrites the ciphertext that serves as feedback.
    shift_feedback(context, batch, previous);
    crypt_in_place(context, key, Direction::decrypt, batch);
    xor_bytes(batch.data(), previous.data(), batch.data(), batch.size());
  });
}

void cbc(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  (context.direction == 1 ? cbc_encrypt : cbc_decrypt)(context, key, blocks);
}

/// Writes the next values of the counter: N3 steps modulo 2^32, and N4 modulo 2^32 - 1 (RFC 5830 section 6).
void count_into(GOSTE& context, MutableByteView blocks) {
  constexpr uint32_t c1 = 0x01010104;
  constexpr uint32_t c2 = 0x01010101;
  const auto counter = load_le<uint64_t>(context.counter.data());
  uint32_t n3 = low_half(counter);
  uint32_t n4 = high_half(counter);
  for (size_t i = 0; i < blocks.size(); i += block_size) {
    n3 += c2;
    n4 += c1;
    // Adds the carry back in, which makes the sum one modulo 2^32 - 1. From 0xFFFFFFFF the
    // addition wraps to 0x01010103, and the carry makes it 0x01010104.
    n4 += n4 < c1;
    store_le(&blocks[i], block_of(n3, n4));
  }
  store_le(context.counter.data(), block_of(n3, n4));
}

// Steps the counter before encrypting it, so `counter` holds the last value used. Gamma still left
// in `block` is lost, hence the calls only at position 0 or at the start of a stream.
void refill_gamma(GOSTE& context, const KeyWords& key) {
  count_into(context, context.block);
  encrypt_register(context, key, context.block);
  context.position = block_size;
}

void counter_bytes(GOSTE& context, const KeyWords& key, MutableByteView bytes) {
  for (uint8_t& byte : bytes) {
    if (context.position == 0) refill_gamma(context, key);
    // Position 8 uses byte 0 and position 1 uses byte 7, after which the next byte asks for new
    // gamma.
    byte ^= context.block[block_size - context.position--];
  }
}

void counter(GOSTE& context, const KeyWords& key, MutableByteView data) {
  // Leftover gamma goes first, since the batches start on a new counter value. With 3 bytes left,
  // 21 bytes go as 3, 16 and 2, and 6 bytes of gamma remain for the next call.
  counter_bytes(context, key, take(data, context.position));
  in_batches(take_whole_blocks(data), [&](MutableByteView batch, MutableByteView gamma) {
    count_into(context, gamma);
    crypt_in_place(context, key, Direction::encrypt, gamma);
    xor_bytes(batch.data(), gamma.data(), batch.data(), batch.size());
  });
  counter_bytes(context, key, data);
}

// The register turns from gamma into ciphertext byte by byte. After 8 bytes it is the feedback for
// the next block, just as the block functions leave it, and it is encrypted only when another byte
// arrives.
void cfb_bytes(GOSTE& context, const KeyWords& key, Direction direction, MutableByteView bytes) {
  for (uint8_t& byte : bytes) {
    if (context.position == 0) encrypt_register(context, key, context.block);
    uint8_t& feedback = context.block[context.position % block_size];
    // Kept because `byte` is overwritten in place, while decryption has to feed back the
    // ciphertext.
    const uint8_t input = byte;
    byte ^= feedback;
    feedback = direction == Direction::encrypt ? byte : input;
    context.position = (context.position + 1) % goste_block_size;
  }
}

void cfb_encrypt_blocks(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  auto feedback = load_le<uint64_t>(context.block.data());
  for (size_t i = 0; i < blocks.size(); i += block_size) {
    feedback = encrypt_block(*context.table, key, feedback) ^ load_le<uint64_t>(&blocks[i]);
    store_le(&blocks[i], feedback);
  }
  store_le(context.block.data(), feedback);
}

void cfb_decrypt_blocks(GOSTE& context, const KeyWords& key, MutableByteView blocks) {
  in_batches(blocks, [&](MutableByteView batch, MutableByteView gamma) {
    // Saves the last ciphertext block in the register before the XOR below turns it into
    // plaintext.
    shift_feedback(context, batch, gamma);
    crypt_in_place(context, key, Direction::encrypt, gamma);
    xor_bytes(batch.data(), gamma.data(), batch.data(), batch.size());
  });
}

template <Direction direction>
void cfb(GOSTE& context, const KeyWords& key, MutableByteView data) {
  constexpr auto cfb_blocks = direction == Direction::encrypt ? cfb_encrypt_blocks : cfb_decrypt_blocks;
  // At position 5, 20 bytes go as 3, 16 and 1. The block functions ignore `position`, so they must
  // start on a block boundary; data too short to reach one leaves them an empty view.
  cfb_bytes(context, key, direction, take_rest_of_block(data, context.position));
  cfb_blocks(context, key, take_whole_blocks(data));
  cfb_bytes(context, key, direction, data);
}

// The work of ECB and CBC keeps no part of a block, so the driver refuses one. The other modes
// keep `position` and take any positive length.
constexpr Mode ecb_mode{ecb, GosteFunction::GOSTE_ss_update, Unit::block};
constexpr Mode cbc_mode{cbc, GosteFunction::GOSTE_ss_update, Unit::block};
constexpr Mode counter_mode{counter, GosteFunction::GOSTE_gamma_update};
constexpr Mode cfb_encryption{cfb<Direction::encrypt>, GosteFunction::GOSTE_gamma_update};
constexpr Mode cfb_decryption{cfb<Direction::decrypt>, GosteFunction::GOSTE_gamma_update};

/// An IV begins a new stream.
void load_iv(GOSTE& context, const uint8_t* iv) {
  // Without an IV, the position and the meshing count go on as well as the register.
  if (iv == nullptr) return;
  std::memmove(context.block.data(), iv, block_size);
  context.position = 0;
  context.meshing_count = 0;
}

}  // namespace

int GOSTE_simple_subst_init(GOSTE* context, int direction, const uint8_t* key, const uint8_t* sbox) {
  if (!start(context, GosteMode::ecb, key, sbox)) return 0;
  context->direction = direction;
  return 1;
}

int GOSTE_simple_subst_update(GOSTE* context, const void* in, void* out, int blocks) {
  return update_blocks(ecb_mode, context, in, out, blocks);
}

int _GOSTE_simple_subst_update(GOSTE* context, const void* in, void* out, int length) {
  return update(ecb_mode, context, in, out, length);
}

int GOSTE_cbc_init(GOSTE* context, int direction, const uint8_t* key, const uint8_t* iv,
                   const uint8_t* sbox) {
  if (!GOSTE_simple_subst_init(context, direction, key, or_cryptopro_default(sbox))) return 0;
  load_iv(*context, iv);
  // The ECB init has set or kept some mode byte, so it is replaced here. The other bits stay, and
  // with them the meshing flags that `GOSTE_update` acts on.
  context->mode = (context->mode & ~GosteMode::mode_byte) | GosteMode::cbc;
  return 1;
}

int GOSTE_cbc_update(GOSTE* context, const void* in, void* out, int blocks) {
  return update_blocks(cbc_mode, context, in, out, blocks);
}

int _GOSTE_cbc_update(GOSTE* context, const void* in, void* out, int length) {
  return update(cbc_mode, context, in, out, length);
}

int GOSTE_gamma_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox) {
  if (!start(context, GosteMode::counter, key, sbox)) return 0;
  const ClearKey clear{*context};
  if (!usable(*context, clear, GosteFunction::GOSTE_gamma_init)) return 0;

  load_iv(*context, iv);
  // The counter starts as the encrypted IV. It is copied before `refill_gamma` puts the first
  // gamma in `block`.
  context->counter = context->block;
  encrypt_register(*context, clear.words, context->counter);
  refill_gamma(*context, clear.words);
  return 1;
}

int GOSTE_gamma_update(GOSTE* context, const void* in, void* out, int length) {
  return update(counter_mode, context, in, out, length);
}

int GOSTE_gamma_fb_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox) {
  if (!start(context, GosteMode::cfb, key, sbox)) return 0;
  load_iv(*context, iv);
  return 1;
}

int GOSTE_gamma_fb_encrypt(GOSTE* context, const void* in, void* out, int length) {
  return update(cfb_encryption, context, in, out, length);
}

int GOSTE_gamma_fb_decrypt(GOSTE* context, const void* in, void* out, int length) {
  return update(cfb_decryption, context, in, out, length);
}

int CP_GOSTE_gamma_fb_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox) {
  if (!GOSTE_gamma_fb_init(context, key, iv, or_cryptopro_default(sbox))) return 0;
  // Replaces the whole word, since the init keeps one that is already there. This also turns
  // `cryptopro_cfb` into `cfb`, the value that `GOSTE_update` handles.
  context->mode = GosteMode::cfb | GosteMode::meshing;
  return 1;
}

int CP_GOSTE_gamma_fb_encrypt(GOSTE* context, const void* in, void* out, int length) {
  return _GOSTE_update(cfb_encryption, context, in, out, length);
}

int CP_GOSTE_gamma_fb_decrypt(GOSTE* context, const void* in, void* out, int length) {
  return _GOSTE_update(cfb_decryption, context, in, out, length);
}

int GOSTE_init_with_sbox(GOSTE* context, GosteMode mode, int direction, const uint8_t* key, const uint8_t* iv,
                         const uint8_t* sbox) {
  GOSTE_clean(context);
  if (context == nullptr || key == nullptr) return fail_with(LastError::bad_argument);
  // Both are set before the dispatch: the CFB init takes no direction, though `GOSTE_update` reads
  // it, and `start` keeps the mode word with its flags.
  context->direction = direction;
  context->mode = mode;

  switch (mode & GosteMode::mode_byte) {
    case GosteMode::ecb: return GOSTE_simple_subst_init(context, direction, key, sbox);
    case GosteMode::counter: return GOSTE_gamma_init(context, key, iv, sbox);
    case GosteMode::cfb: return GOSTE_gamma_fb_init(context, key, iv, sbox);
    case GosteMode::mac: return GOSTE_mac_init_ex(context, key, iv, sbox);
    case GosteMode::cbc: return GOSTE_cbc_init(context, direction, key, iv, sbox);
    case GosteMode::cryptopro_cfb: return CP_GOSTE_gamma_fb_init(context, key, iv, sbox);
    default: return fail_with(LastError::gost28147);
  }
}

int GOSTE_init(GOSTE* context, GosteMode mode, int direction, const uint8_t* key, const uint8_t* iv,
               SboxId sbox_id) {
  return GOSTE_init_with_sbox(context, mode, direction, key, iv, GOSTE_nid2sbox(sbox_id));
}

int GOSTE_init_ex(GOSTE* context, GosteMode mode, int direction, GOSTE_KEY* key, const uint8_t* iv,
                  SboxId sbox_id) {
  if (key == nullptr) {
    GOSTE_clean(context);
    return fail_with(LastError::bad_argument);
  }
  // The clear copy is taken before `GOSTE_init` cleans the context.
  const ClearKey clear{*key};
  if (!clear) {
    GOSTE_clean(context);
    return 0;
  }
  renew_mask(*key);
  return GOSTE_init(context, mode, direction, clear.data(), iv, sbox_id);
}

int GOSTE_update(GOSTE* context, const void* in, void* out, int length) {
  if (context == nullptr || in == nullptr) return fail_with(LastError::bad_argument);
  const Mode& cfb_mode = context->direction == 1 ? cfb_encryption : cfb_decryption;

  switch (context->mode & GosteMode::mode_byte) {
    case GosteMode::ecb: return _GOSTE_update(ecb_mode, context, in, out, length);
    case GosteMode::counter: return _GOSTE_update(counter_mode, context, in, out, length);
    case GosteMode::cfb: return _GOSTE_update(cfb_mode, context, in, out, length);
    case GosteMode::mac: return GOSTE_mac_update(context, in, length);
    case GosteMode::cbc: return _GOSTE_update(cbc_mode, context, in, out, length);
    default: return fail_with(LastError::gost28147);
  }
}

int CP_GOSTE_key_mesh(GOSTE* context) {
  if (context == nullptr) return fail_with(LastError::bad_argument);
  ClearKey key{*context};
  if (!usable(*context, key, GosteFunction::GOSTE_gamma_update)) return 0;
  // Changes only the clear copy of the key, hence the store that follows. The meshing count stays,
  // so the next change inside an update comes no later than it would have.
  mesh(*context, key);
  return GOSTE_KEY_init(context, key.data());
}

uint8_t* CP_GOSTE_key_diversify(const uint8_t* ukm, const uint8_t* key, uint8_t* out, const uint8_t* sbox) {
  if (ukm == nullptr || key == nullptr || out == nullptr) return fail_with(LastError::bad_argument);
  SecretArray<goste_key_size> current;
  // Working on a copy lets `out` be `key`, and leaves `out` untouched on failure.
  std::reverse_copy(key, key + goste_key_size, current.begin());

  for (const uint8_t selector : bytes_at(ukm, block_size)) {
    Secret<std::array<uint32_t, 2>> iv{};  // The sums of the key words whose bit is set, and clear.
    // A set bit selects `iv[0]`, a clear one `iv[1]`. For a selector of 0x05, words 0 and 2 go to
    // the first sum and the other six to the second, both modulo 2^32.
    for (size_t j = 0; j < 8; ++j) iv[~selector >> j & 1] += load_le<uint32_t>(&current[4 * j]);

    GOSTE context;
    // Encrypts `current` under itself: the init has taken the key before the update overwrites it
    // in place. The result is the key of the next round.
    if (!GOSTE_gamma_fb_init(&context, current.data(), reinterpret_cast<const uint8_t*>(iv.data()), sbox) ||
        !GOSTE_gamma_fb_encrypt(&context, current.data(), current.data(), goste_key_size)) {
      return nullptr;
    }
  }
  std::ranges::copy(current, out);
  return out;
}

}  // namespace tarnwell
