/*
 * Computes the MAC as a chain: each block is XORed into the register `block`, which then goes
 * through `mac_block`. Updates take any positive length, because the bytes of an unfinished block
 * are XORed in at once and `position` counts them. The final call closes the open block, adds zero
 * blocks up to two in all and cuts the result from N1. The CryptoPro functions share this code and
 * differ in the mode word and the default S-box.
 */
#include "gost/cipher/goste_mac.h"

#include <algorithm>

#include "frame/error/failure.h"
#include "gost/cipher/goste_driver.h"
#include "gost/selftest/ram.h"

namespace tarnwell {

using namespace gost28147;

namespace {

constexpr int fewest_blocks = 2;
constexpr std::array<uint8_t, block_size> zero_block{};

void absorb_blocks(GOSTE& context, const KeyWords& key, ByteView blocks) {
  auto state = load_le<uint64_t>(context.block.data());
  for (size_t i = 0; i < blocks.size(); i += block_size) {
    state = mac_block(*context.table, key, state ^ load_le<uint64_t>(&blocks[i]));
  }
  store_le(context.block.data(), state);
  // Stops at two, as `pad` only asks whether that many were absorbed.
  context.mac_blocks = std::min<size_t>(context.mac_blocks + blocks.size() / block_size, fewest_blocks);
}

/// The bytes of an open block are in the state already, so closing it adds none.
void close_block(GOSTE& context, const KeyWords& key) {
  absorb_blocks(context, key, zero_block);
  context.position = 0;
}

void absorb_bytes(GOSTE& context, const KeyWords& key, ByteView bytes) {
  for (const uint8_t byte : bytes) {
    context.block[context.position % block_size] ^= byte;
    if (++context.position >= goste_block_size) close_block(context, key);
  }
}

// Each `take` shortens `data`, so the order counts. At position 3, 20 bytes split into 5 that
// finish the block, 8 as a whole block and 7 that leave the next one open.
void _GOSTE_mac_update(GOSTE& context, const KeyWords& key, MutableByteView data) {
  absorb_bytes(context, key, take_rest_of_block(data, context.position));
  absorb_blocks(context, key, take_whole_blocks(data));
  absorb_bytes(context, key, data);
}

// The work only reads the data, so `GOSTE_mac_update` can pass a null output without the message
// being written to.
constexpr Mode mac_mode{_GOSTE_mac_update, GosteFunction::GOSTE_mac_update};

/// The key is checked even when there is nothing to pad: after a failed update, the state is the MAC of only
/// a part of the message.
bool pad(GOSTE& context, const Failure& fail) {
  // In the remaining case the loop below runs, and `GOSTE_mac_update` checks the key itself. A
  // message of 5 bytes closes as one block and gets one of zeros; an empty one gets two.
  if (context.position != 0 || context.mac_blocks == fewest_blocks) {
    const ClearKey key{context};
    if (!usable(context, key, GosteFunction::GOSTE_mac_final)) return false;
    if (context.position != 0) close_block(context, key.words);
    renew_mask(context);
  }
  while (context.mac_blocks < fewest_blocks) {
    if (!GOSTE_mac_update(&context, zero_block.data(), goste_block_size)) return fail(Reason::internal_error);
  }
  return true;
}

}  // namespace

int GOSTE_mac_init(GOSTE* context, const uint8_t* key, const uint8_t* sbox) {
  return start(context, GosteMode::mac, key, sbox);
}

int GOSTE_mac_init_ex(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox) {
  if (!GOSTE_mac_init(context, key, sbox)) return 0;
  if (iv != nullptr) std::memmove(context->block.data(), iv, block_size);
  return 1;
}

int GOSTE_mac_update(GOSTE* context, const void* data, int length) {
  return _GOSTE_update(mac_mode, context, data, nullptr, length);
}

int GOSTE_mac_final(GOSTE* context, uint8_t* out, int bits) {
  const Failure fail{Lib::goste, GosteFunction::GOSTE_mac_final};
  if (context == nullptr || out == nullptr) {
    GOSTE_key_destroy(context);
    return fail_with(LastError::bad_argument);
  }
  if (bits < 1 || bits > goste_mac_bits) bits = goste_mac_bits;
  const int length = (bits + 7) / 8;
  // Cleared before the key check, so that a damaged key leaves zeros here.
  std::fill_n(out, length, 0);

  if (!pad(*context, fail)) return 0;
  if (!TARNLIB_check_ram(out, length)) {
    GOSTE_key_destroy(context);
    return fail(Reason::check_ram_failure);
  }
  uint8_t* n1 = context->block.data();
  // For 12 bits, an N1 of 0xABCDE123 is shifted by 20 to 0xABC and goes out as BC 0A. With `bits`
  // in range, the shift is 0 to 31.
  store_le(n1, load_le<uint32_t>(n1) >> (goste_mac_bits - bits));
  std::copy_n(n1, length, out);
  return length;
}

uint8_t* GOSTE_mac(GOSTE* context, const void* data, int length, const uint8_t* key, const uint8_t* sbox,
                   uint8_t* out) {
  constinit thread_local std::array<uint8_t, goste_mac_size> thread_out{};
  GOSTE temporary;
  if (context == nullptr) context = &temporary;
  if (out == nullptr) out = thread_out.data();

  if (!GOSTE_mac_init(context, key, sbox)) return nullptr;
  // An update refuses a length of 0, so an empty message goes straight to the padding.
  if (length != 0 && GOSTE_mac_update(context, data, length) != length) return nullptr;
  return GOSTE_mac_final(context, out, goste_mac_bits) ? out : nullptr;
}

int CP_GOSTE_mac_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox) {
  if (!GOSTE_mac_init_ex(context, key, iv, or_cryptopro_default(sbox))) return 0;
  // Set after the init, which would keep a mode word that is already there.
  context->mode = GosteMode::mac | GosteMode::mesh_key;
  return 1;
}

int CP_GOSTE_mac_update(GOSTE* context, const void* data, int length) {
  return GOSTE_mac_update(context, data, length);
}

int CP_GOSTE_mac_final(GOSTE* context, uint8_t* out, int bits) { return GOSTE_mac_final(context, out, bits); }

}  // namespace tarnwell
