/*
 * Builds reference-counted PSE objects and puts their keys in place, the master key first, since
 * the KEK is wrapped and unwrapped under it. A new KEK from PSE_generate_kek and a stored one from
 * PSE_load_kek both go through adopt_kek, which also computes the fingerprint. Both hold Lock::pse
 * while PSE_finger_print takes it again, so one thread must be able to lock it twice.
 */
#include "keystore/pse/pse.h"

#include <algorithm>

#include "frame/base/lock.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/random/rand_lib.h"
#include "keystore/pse/master_key.h"

namespace tarnwell {
namespace {

using KeyBytes = SecretArray<goste_key_size>;

// The fingerprint goes first because it fails without a master key; the former KEK is replaced
// only once that has worked.
bool adopt_kek(PSE& pse, const KeyBytes& kek) {
  return PSE_finger_print(&pse) && GOSTE_KEY_init(&pse.kek, kek.data());
}

}  // namespace

PSE* PSE_new() { return new PSE{}; }

PSE* PSE_dup(PSE* pse) { return add_reference(pse); }

void PSE_free(PSE* pse) { drop_reference(pse); }

void PSE_close(PSE* pse) { PSE_free(pse); }

Owned<PSE> make_pse(const uint8_t* sbox) {
  Owned<PSE> pse{PSE_new()};
  // The PSE keeps its own copy, so the caller's table need not outlive this call, but it must not
  // be null.
  std::copy_n(sbox, pse->sbox.size(), pse->sbox.begin());
  return pse;
}

PSE* PSE_init(const char* master_key_path, const uint8_t* masks, int masks_length, SboxId sbox_id) {
  const Failure fail{Lib::pse, PseFunction::PSE_init};
  const uint8_t* sbox = GOSTE_nid2sbox(sbox_id);
  if (sbox == nullptr) return fail(Lib::pse);

  Owned<PSE> pse = make_pse(sbox);
  if (!PSE_load_mkey(master_key_path, &pse->master_key, masks, masks_length, sbox)) return fail(Lib::pse);
  return pse.release();
}

void PSE_destroy_mkey(PSE* pse) {
  if (pse == nullptr) return;
  const GlobalLock lock{Lock::pse};
  // Without a master key, PSE_generate_kek, PSE_load_kek and PSE_finger_print fail; the
  // fingerprint computed earlier stays in its field.
  GOSTE_KEY_destroy(&pse->master_key);
}

int PSE_key32_generate(uint8_t* out) {
  const Failure fail{Lib::pse, PseFunction::PSE_key32_generate};
  if (out == nullptr || RAND_bytes(out, goste_key_size) != goste_key_size) return fail(Lib::pse);
  return 1;
}

int PSE_generate_kek(PSE* pse, uint8_t* protected_kek) {
  const Failure fail{Lib::pse, PseFunction::PSE_generate_kek};
  KeyBytes kek;
  // Drawn first, since `Lock::rand` comes before `Lock::pse`.
  if (pse == nullptr || protected_kek == nullptr || !PSE_key32_generate(kek.data())) return fail(Lib::pse);

  const GlobalLock lock{Lock::pse};
  // A local buffer keeps the caller's 36 bytes as they were if adopt_kek fails after the
  // encryption has succeeded.
  std::array<uint8_t, opaque_size> stored;
  if (!PSE_encrypt32(kek.data(), stored.data(), &pse->master_key, pse->sbox.data()) ||
      !adopt_kek(*pse, kek)) {
    return fail(Lib::pse);
  }
  std::ranges::copy(stored, protected_kek);
  return 1;
}

int PSE_load_kek(PSE* pse, const uint8_t* protected_kek) {
  const Failure fail{Lib::pse, PseFunction::PSE_load_kek};
  if (pse == nullptr || protected_kek == nullptr) return fail(Lib::pse);

  const GlobalLock lock{Lock::pse};
  KeyBytes kek;
  if (!PSE_decrypt32(protected_kek, kek.data(), &pse->master_key, pse->sbox.data()) ||
      !adopt_kek(*pse, kek)) {
    return fail(Lib::pse);
  }
  return 1;
}

int PSE_finger_print(PSE* pse) {
  const Failure fail{Lib::pse, PseFunction::PSE_finger_print};
  if (pse == nullptr) return fail(Lib::pse);

  const GlobalLock lock{Lock::pse};
  const ClearKey key{pse->master_key};
  if (!key) return fail(Lib::pse);
  renew_mask(pse->master_key);

  GOSTH hash;
  // Two updates of 32 bytes hash one 64-byte message, the key followed by itself.
  if (!GOSTH_init(&hash, nullptr, pse->sbox.data()) || !GOSTH_update(&hash, key.data(), goste_key_size) ||
      !GOSTH_update(&hash, key.data(), goste_key_size) || !GOSTH_final(&hash, pse->fingerprint.data())) {
    return fail(Lib::pse);
  }
  return 1;
}

}  // namespace tarnwell
