/*
 * Creates, copies, resets and loads cipher contexts, and runs single blocks through them. The
 * three block functions share `transform` and differ only in the round function they hand it.
 * Before that, `GOSTE_form_stable` must have set the table and `GOSTE_form_ksu` the key, which the
 * caller has to unmask.
 */
#include "gost/cipher/goste.h"

#include "frame/error/codes/goste.h"
#include "gost/cipher/goste_rounds.h"
#include "gost/selftest/ram.h"

namespace tarnwell {
namespace {

using namespace gost28147;

void transform(decltype(encrypt_block) rounds, const GOSTE& context, uint32_t& n1, uint32_t& n2) {
  Secret<KeyWords> key;
  std::memcpy(key.data(), context.key.data(), goste_key_size);
  const uint64_t block = rounds(*context.table, key, block_of(n1, n2));
  n1 = low_half(block);
  n2 = high_half(block);
}

}  // namespace

GOSTE* GOSTE_new() { return new_in_tested_ram<GOSTE>({Lib::goste, GosteFunction::GOSTE_new}); }

void GOSTE_clean(GOSTE* context) {
  // The fresh value replaces mode, registers and counts along with the key, but the memory stays
  // allocated until `GOSTE_free`.
  if (context != nullptr) *context = GOSTE{};
}

void GOSTE_free(GOSTE* context) { delete context; }

GOSTE* GOSTE_clone(const GOSTE* context) {
  if (context == nullptr) return nullptr;
  const ClearKey key{*context};
  // Without a readable key no context is made, and both cases leave by the one test below.
  Owned<GOSTE> copy{key ? GOSTE_new() : nullptr};
  if (!copy) return nullptr;

  *copy = *context;
  // The assignment also copied the masked key of the source. It is dropped and loaded again from
  // the clear bytes, while mode, registers and counts stay.
  GOSTE_KEY_destroy(copy.get());
  GOSTE_KEY_init(copy.get(), key.data());
  return copy.release();
}

int GOSTE_form_ksu(GOSTE* context, const uint8_t* key) {
  return context != nullptr && key != nullptr && GOSTE_KEY_init(context, key);
}

int GOSTE_form_stable(GOSTE* context, const uint8_t* sbox) {
  if (context == nullptr) return 0;
  context->table = table_of(sbox != nullptr ? sbox : GOSTE_get_sbox());
  return 1;
}

void GOSTE_SS_E(const GOSTE* context, uint32_t* n1, uint32_t* n2) {
  transform(encrypt_block, *context, *n1, *n2);
}

void GOSTE_SS_D(const GOSTE* context, uint32_t* n1, uint32_t* n2) {
  transform(decrypt_block, *context, *n1, *n2);
}

void GOSTE_MAC(const GOSTE* context, uint32_t* n1, uint32_t* n2) { transform(mac_block, *context, *n1, *n2); }

}  // namespace tarnwell
