/*
 * Encrypts short values under a masked key and an S-box, and decrypts them with a check. The
 * protected form is the ciphertext followed by the MAC of the clear value. Both directions take a
 * clear working copy of the key and renew the mask of the stored one before they run the cipher.
 */
#include "keystore/pse/protected_form.h"

#include <algorithm>

#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "gost/cipher/goste_modes.h"

namespace tarnwell {
namespace {

// The numbers are passed to the cipher as its direction flag, so they must not change.
enum class Direction { decrypt = 0, encrypt = 1 };

bool run_ecb(Direction direction, ByteView in, uint8_t* out, const ClearKey& key, const uint8_t* sbox) {
  GOSTE cipher;
  return GOSTE_simple_subst_init(&cipher, number_of(direction), key.data(), sbox) &&
         _GOSTE_simple_subst_update(&cipher, in.data(), out, static_cast<int>(in.size())) != 0;
}

}  // namespace

std::optional<StoredMac> mac_of(ByteView data, const uint8_t* key, const uint8_t* sbox) {
  StoredMac mac;
  if (!GOSTE_mac(nullptr, data.data(), static_cast<int>(data.size()), key, sbox, mac.data())) {
    return std::nullopt;
  }
  return mac;
}

// `out` needs `length` + 4 bytes, so 32 bytes become 36.
int PSE_encrypt(const uint8_t* in, uint8_t* out, int length, GOSTE_KEY* key, const uint8_t* sbox) {
  const Failure fail{Lib::pse, PseFunction::PSE_encrypt32};
  if (in == nullptr || out == nullptr || length <= 0 || key == nullptr || sbox == nullptr) {
    return fail(Lib::pse);
  }
  const ClearKey clear_key{*key};
  if (!clear_key) return fail(Lib::pse);
  // Comes after the clear copy is taken, which the rest of the call uses. The caller's key record
  // is thus written to, even if the cipher then fails.
  renew_mask(*key);

  const ByteView value = bytes_at(in, length);
  // The MAC is of the clear value, so it comes before the encryption, which overwrites that value
  // when `out` is `in`.
  const auto mac = mac_of(value, clear_key.data(), sbox);
  if (!mac || !run_ecb(Direction::encrypt, value, out, clear_key, sbox)) return fail(Lib::pse);
  std::ranges::copy(*mac, out + length);
  return 1;
}

int PSE_decrypt(const uint8_t* in, uint8_t* out, int length, GOSTE_KEY* key, const uint8_t* sbox) {
  const Failure fail{Lib::pse, PseFunction::PSE_decrypt32};
  if (in == nullptr || out == nullptr || length <= 0 || key == nullptr || sbox == nullptr) {
    return fail(Lib::pse);
  }
  const ClearKey clear_key{*key};
  if (!clear_key) return fail(Lib::pse);
  renew_mask(*key);

  // One damaged block leaves the others decrypting well, so nothing is given out before the check.
  SecretBytes value(length);
  if (!run_ecb(Direction::decrypt, bytes_at(in, length), value.data(), clear_key, sbox)) {
    return fail(Lib::pse);
  }
  const auto mac = mac_of(value, clear_key.data(), sbox);
  if (!mac) return fail(Lib::pse);
  // The stored MAC is read from behind the ciphertext, where it is still intact because the
  // decrypted bytes went to a separate buffer. On a mismatch `out` stays untouched.
  if (!equal_in_constant_time(*mac, bytes_at(in + length, goste_mac_size))) {
    return fail(PseReason::invalid_mac, Lib::pse).with(LastError::unwrap_or_mac);
  }
  std::ranges::copy(value, out);
  return 1;
}

int PSE_encrypt32(const uint8_t* in, uint8_t* out, GOSTE_KEY* key, const uint8_t* sbox) {
  return PSE_encrypt(in, out, goste_key_size, key, sbox);
}

int PSE_decrypt32(const uint8_t* in, uint8_t* out, GOSTE_KEY* key, const uint8_t* sbox) {
  return PSE_decrypt(in, out, goste_key_size, key, sbox);
}

}  // namespace tarnwell
