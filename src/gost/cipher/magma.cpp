/*
 * Runs the GOST 28147-89 rounds with one fixed S-box and big-endian bytes, so the work here is
 * byte order, key loading and null checks. MAGMA_init turns the 32 key bytes into eight words,
 * which must precede any block call; the block calls then pass those words and one shared table to
 * the common round code. The words serve both directions, so decryption differs only in the
 * schedule that the round code uses.
 */
#include "gost/cipher/magma.h"

#include "frame/base/secret.h"
#include "frame/error/codes/magma.h"
#include "frame/error/failure.h"
#include "gost/cipher/goste_blocks.h"
#include "gost/mask/stack.h"

namespace tarnwell {
namespace {

using gost28147::BlockOrder;
using gost28147::Direction;

/// The expanded table of param-Z, which GOST 28147-89 has already.
const ExpandedSbox& sbox_ex() {
  // The lookup compares contents across the shared tables, so its result is kept after the first
  // call. The dereference relies on this S-box staying in the shared list, for the lookup gives
  // null otherwise.
  static const ExpandedSbox& table = *find_shared_table(GOSTE_sbox_TC26_B.data());
  return table;
}

constexpr GOSTR3413_METHOD magma_method{
    .key_len = GOSTR3413_METHOD::key_size,
    .block_len = MAGMA::block_size,
    .create = []() -> void* { return MAGMA_new(); },
    .init = method_slot<MAGMA, MAGMA_init>,
    .encrypt_block = method_slot<MAGMA, MAGMA_encrypt_block>,
    .decrypt_block = method_slot<MAGMA, MAGMA_decrypt_block>,
    .encrypt_blocks = method_slot<MAGMA, MAGMA_encrypt_blocks>,
    .decrypt_blocks = method_slot<MAGMA, MAGMA_decrypt_blocks>,
    .cleanup = method_slot<MAGMA, MAGMA_cleanup>,
    .free = method_slot<MAGMA, MAGMA_free>,
    .acpkm = method_slot<MAGMA, MAGMA_acpkm>,
};

}  // namespace

MAGMA* MAGMA_new() { return new MAGMA{}; }

void MAGMA_cleanup(MAGMA* context) {
  if (context != nullptr) wipe(*context);
}

void MAGMA_free(MAGMA* context) {
  MAGMA_cleanup(context);
  delete context;
}

int MAGMA_init(MAGMA* context, const uint8_t* key, int /*direction*/) {
  const Failure fail{Lib::magma, MagmaFunction::MAGMA_init};
  if (context == nullptr || key == nullptr) return fail(Reason::null_parameter);

  // Key bytes 01 02 03 04 become the word 0x01020304.
  for (size_t i = 0; i < context->key.size(); ++i) context->key[i] = load_be<uint32_t>(key + 4 * i);
  return 1;
}

void MAGMA_encrypt_block(const MAGMA* context, const uint8_t* in, uint8_t* out) {
  store_be(out, gost28147::encrypt_block(sbox_ex(), context->key, load_be<uint64_t>(in)));
}

void MAGMA_decrypt_block(const MAGMA* context, const uint8_t* in, uint8_t* out) {
  store_be(out, gost28147::decrypt_block(sbox_ex(), context->key, load_be<uint64_t>(in)));
}

void MAGMA_encrypt_blocks(const MAGMA* context, const uint8_t* in, uint8_t* out, size_t count) {
  gost28147::crypt_blocks({sbox_ex(), context->key, Direction::encrypt, BlockOrder::big_endian}, in, out,
                          count);
}

void MAGMA_decrypt_blocks(const MAGMA* context, const uint8_t* in, uint8_t* out, size_t count) {
  gost28147::crypt_blocks({sbox_ex(), context->key, Direction::decrypt, BlockOrder::big_endian}, in, out,
                          count);
}

int MAGMA_acpkm(MAGMA* context) {
  const Failure fail{Lib::magma, MagmaFunction::MAGMA_acpkm};
  if (context == nullptr) return fail(Reason::null_parameter);

  SecretArray<GOSTR3413_METHOD::key_size> next;
  // Makes four blocks in a buffer apart from the key, which the encryption still reads.
  MAGMA_encrypt_blocks(context, acpkm_constant.data(), next.data(), next.size() / MAGMA::block_size);
  wipe_stack();
  // MAGMA_init ignores the direction, so the value passed has no effect.
  return MAGMA_init(context, next.data(), GOSTR3413_METHOD::encryption);
}

const GOSTR3413_METHOD* GOSTR3413_magma() { return &magma_method; }

}  // namespace tarnwell
