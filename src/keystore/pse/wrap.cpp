/*
 * Encrypts and decrypts secrets under a PSE's KEK. The pointer functions and the record functions
 * all end in under_kek, which checks the pointers, takes a private copy of the KEK and runs
 * PSE_encrypt or PSE_decrypt with it. Since Lock::pse covers just the copying, threads can work
 * side by side, and replacing the KEK does not disturb a call already running.
 */
#include "keystore/pse/wrap.h"

#include "frame/base/lock.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

/// A masked copy, so that the lock is not held while the cipher runs.
GOSTE_KEY kek_of(PSE& pse) {
  const GlobalLock lock{Lock::pse};
  if (has(pse.kek.flags, KeyFlag::masked)) renew_mask(pse.kek);
  // The return value is built before the lock is released. With no KEK set, the copy holds no key
  // and the transform refuses it.
  return pse.kek;
}

uint8_t* under_kek(decltype(PSE_encrypt) transform, PseFunction function, PSE* pse, const uint8_t* in,
                   uint8_t* out, int length) {
  const Failure fail{Lib::pse, function};
  if (pse == nullptr || in == nullptr || out == nullptr) return fail(Lib::pse);
  GOSTE_KEY kek = kek_of(*pse);
  if (!transform(in, out, length, &kek, pse->sbox.data())) return fail(Lib::pse, Lib::pse);
  return out;
}

}  // namespace

uint8_t* PSE_wrap(PSE* pse, const uint8_t* clear, uint8_t* out, int length) {
  // Failures carry the code of PSE_write_opaque even when PSE_wrap was called directly.
  return under_kek(PSE_encrypt, PseFunction::PSE_write_opaque, pse, clear, out, length);
}

uint8_t* PSE_unwrap(PSE* pse, const uint8_t* opaque, uint8_t* out, int length) {
  return under_kek(PSE_decrypt, PseFunction::PSE_read_opaque, pse, opaque, out, length);
}

uint8_t* PSE_write_opaque(PSE* pse, const uint8_t* clear, uint8_t* out) {
  return PSE_wrap(pse, clear, out, goste_key_size);
}

uint8_t* PSE_read_opaque(PSE* pse, const uint8_t* opaque, uint8_t* out) {
  return PSE_unwrap(pse, opaque, out, goste_key_size);
}

OPAQUE_PRIV_KEY* OPAQUE_PRIV_KEY_new() { return new OPAQUE_PRIV_KEY{}; }

void OPAQUE_PRIV_KEY_free(OPAQUE_PRIV_KEY* record) {
  if (record == nullptr) ERR_set_last_error(LastError::bad_argument);
  delete record;
}

uint8_t* OPAQUE_PRIV_KEY_get_priv_key(OPAQUE_PRIV_KEY* record) {
  if (record == nullptr) return fail_with(LastError::bad_argument);
  return record->bytes.data();
}

uint8_t* OPAQUE_PRIV_KEY_get_mac(OPAQUE_PRIV_KEY* record) {
  if (record == nullptr) return fail_with(LastError::bad_argument);
  // Bytes 0 to 31 are the ciphertext, so the MAC lies at 32 to 35.
  return &record->bytes[goste_key_size];
}

OPAQUE_PRIV_KEY* PSE_encrypt_opaque(PSE* pse, const uint8_t* clear, OPAQUE_PRIV_KEY* record) {
  // A null record becomes a null output, which under_kek refuses, so it needs no check of its own.
  return PSE_write_opaque(pse, clear, record == nullptr ? nullptr : record->bytes.data()) ? record : nullptr;
}

uint8_t* PSE_decrypt_opaque(PSE* pse, const OPAQUE_PRIV_KEY* record, uint8_t* out) {
  return PSE_read_opaque(pse, record == nullptr ? nullptr : record->bytes.data(), out);
}

}  // namespace tarnwell
