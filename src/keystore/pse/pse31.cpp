/*
 * Adapts the PSE functions to callers that hold the masks and the protected KEK themselves.
 * Generating sets up fresh keys in memory and then writes the master-key file; opening reads that
 * file and unwraps the KEK with the key from it. The remaining functions forward to an existing
 * PSE, turning pointers into 1 or 0, or copying the fingerprint into a buffer. A PSE returned here
 * carries one reference, which PSE31_close drops.
 */
#include "keystore/pse/pse31.h"

#include <algorithm>

#include "frame/base/lock.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/random/rand_lib.h"
#include "keystore/pse/master_key.h"
#include "keystore/pse/wrap.h"

namespace tarnwell {
namespace {

// Callers know these failures by codes that other functions own.
constexpr Failure generate_failure{Lib::cadb, CadbFunction::d2i_PrivateKey_undef_bio};
constexpr Failure open_failure{Lib::cadb, CadbFunction::PKEY_read_bio};
constexpr Failure fingerprint_failure{Lib::cadb, CadbFunction::PKEY_PARAMS_generate};

Owned<PSE> generate(const char* path, uint8_t* masks, int* masks_length, uint8_t* protected_kek,
                    SboxId sbox_id) {
  const Failure fail{Lib::pse, PseFunction::PSE_generate_mkey};
  const uint8_t* sbox = GOSTE_nid2sbox(sbox_id);
  SecretArray<goste_key_size> key;
  if (sbox == nullptr || RAND_bytes(key.data(), goste_key_size) != goste_key_size) return fail(Lib::pse);

  Owned<PSE> pse = make_pse(sbox);
  if (!GOSTE_KEY_init(&pse->master_key, key.data()) || !PSE_generate_kek(pse.get(), protected_kek)) {
    return nullptr;
  }
  // The clear bytes in `key` are kept until this last step because PSE_save_mkey takes them, not
  // the record inside the PSE.
  if (!PSE_save_mkey(path, key.data(), masks, masks_length, sbox)) return fail(Lib::pse);
  return pse;
}

}  // namespace

PSE* PSE31_generate(const char* master_key_path, uint8_t* masks, int* masks_length, uint8_t* protected_kek,
                    SboxId sbox_id) {
  if (protected_kek == nullptr) return generate_failure(Reason::internal_error);

  // A failure leaves the old file, so it must also leave the KEK that the caller may hold for it.
  std::array<uint8_t, opaque_size> new_kek;
  Owned<PSE> pse = generate(master_key_path, masks, masks_length, new_kek.data(), sbox_id);
  if (!pse) return generate_failure(Reason::internal_error);
  std::ranges::copy(new_kek, protected_kek);
  return pse.release();
}

PSE* PSE31_open(const char* master_key_path, const uint8_t* masks, int masks_length,
                const uint8_t* protected_kek, SboxId sbox_id) {
  Owned<PSE> pse{PSE_init(master_key_path, masks, masks_length, sbox_id)};
  // PSE_load_kek itself refuses a null `protected_kek`. A KEK wrapped under another master key
  // normally fails its MAC there, and the PSE just built is then dropped.
  if (!pse || !PSE_load_kek(pse.get(), protected_kek)) return open_failure(Reason::internal_error);
  return pse.release();
}

void PSE31_close(PSE* pse) { PSE_close(pse); }

int PSE31_read_opaque(PSE* pse, const uint8_t* opaque, uint8_t* out) {
  return PSE_read_opaque(pse, opaque, out) != nullptr;
}

int PSE31_write_opaque(PSE* pse, const uint8_t* clear, uint8_t* out) {
  return PSE_write_opaque(pse, clear, out) != nullptr;
}

BUFFER* PSE31_finger_print(PSE* pse) {
  if (pse == nullptr) return nullptr;
  // Held over the copy below too, so that no other thread's PSE_finger_print can rewrite the field
  // halfway through it.
  const GlobalLock lock{Lock::pse};
  if (!PSE_finger_print(pse)) return fingerprint_failure(Reason::internal_error);
  return make_buffer(pse->fingerprint).release();
}

}  // namespace tarnwell
