/*
 * Wraps and unwraps a 32-byte key under a KEK, with one shared path behind three pairs of public
 * functions. Each pair packs its pointers into a `Setting` and hands over a derivation, which
 * turns the KEK into the working key. That key then serves both the ECB pass and the MAC over the
 * plain CEK. Unwrapping has to decrypt first, since the MAC can be checked only against the
 * recovered key.
 */
#include "gost/wrap/gost28147.h"

#include <algorithm>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "gost/cipher/goste_mac.h"
#include "gost/cipher/goste_modes.h"
#include "gost/evp/cipher.h"
#include "gost/kdf/kdf_tree.h"

namespace tarnwell {
namespace {

using Key = SecretArray<goste_key_size>;

/// What one wrap or unwrap works with.
struct Setting {
  const uint8_t* kek;
  const uint8_t* ukm;
  const uint8_t* sbox;
};

/// The three forms differ only in how they come from the KEK to the key that they use.
using Derivation = bool (*)(const Setting& setting, Key& key);

bool diversify(const Setting& setting, Key& key) {
  return CP_GOSTE_key_diversify(setting.ukm, setting.kek, key.data(), setting.sbox) != nullptr;
}

// The UKM and the S-box play no part here: byte 0 of the KEK becomes byte 31 of the key, and no
// step can fail.
bool reverse_kek(const Setting& setting, Key& key) {
  std::ranges::reverse_copy(bytes_at(setting.kek, goste_key_size), key.begin());
  return true;
}

// The UKM enters this form twice, as the seed here and again as the start of the MAC.
bool derive_by_kdf_tree(const Setting& setting, Key& key) {
  constexpr uint8_t label[] = {0x26, 0xBD, 0xB8, 0x78};
  return KDF_TREE_GOSTR3411_2012_256(setting.kek, goste_key_size, label, sizeof label, setting.ukm,
                                     gost_wrap_ukm_size, key.data(), goste_key_size, /*counter_size=*/1);
}

// The null checks come first because `reverse_kek` reads the KEK without a check of its own. The
// UKM is required even there, since the MAC starts from it.
bool derive(Derivation derivation, const Setting& setting, Key& key) {
  return setting.kek != nullptr && setting.ukm != nullptr && derivation(setting, key);
}

bool compute_mac(const Setting& setting, const Key& key, const uint8_t* cek, uint8_t* mac) {
  GOSTE context;
  return GOSTE_mac_init_ex(&context, key.data(), setting.ukm, setting.sbox) &&
         GOSTE_mac_update(&context, cek, goste_key_size) && GOSTE_mac_final(&context, mac, goste_mac_bits);
}

bool run_ecb(const Setting& setting, const Key& key, CipherDirection direction, const uint8_t* in,
             uint8_t* out) {
  GOSTE context;
  return GOSTE_simple_subst_init(&context, number_of(direction), key.data(), setting.sbox) &&
         _GOSTE_simple_subst_update(&context, in, out, goste_key_size);
}

bool wrap(Derivation derivation, const Setting& setting, const uint8_t* cek, uint8_t* encrypted,
          uint8_t* mac) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_cek_encrypt};
  Key key;
  // The MAC is taken before the ECB pass writes, so it covers the plain key even when `encrypted`
  // and `cek` are one buffer.
  if (cek == nullptr || encrypted == nullptr || mac == nullptr || !derive(derivation, setting, key) ||
      !compute_mac(setting, key, cek, mac) ||
      !run_ecb(setting, key, CipherDirection::encrypt, cek, encrypted)) {
    return fail(Reason::internal_error);
  }
  return true;
}

bool unwrap(Derivation derivation, const Setting& setting, const uint8_t* encrypted, const uint8_t* mac,
            uint8_t* cek) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_cek_decrypt};
  Key key;
  // The decrypted key waits here, because the MAC needs all of it before the caller may have any.
  Key candidate;
  SecretArray<goste_mac_size> expected;
  if (cek == nullptr || encrypted == nullptr || mac == nullptr || !derive(derivation, setting, key) ||
      !run_ecb(setting, key, CipherDirection::decrypt, encrypted, candidate.data()) ||
      !compute_mac(setting, key, candidate.data(), expected.data())) {
    return fail(Reason::internal_error);
  }
  // The time taken does not depend on where the bytes differ, so it does not tell how much of a
  // MAC matched. A mismatch has its own reason, apart from a null argument or a failed step.
  if (!equal_in_constant_time(expected, bytes_at(mac, goste_mac_size))) {
    return fail(Pkcs7Reason::integrity_check_failure);
  }
  std::ranges::copy(candidate, cek);
  return true;
}

}  // namespace

// The arguments are all byte pointers, so the compiler will not notice a swap: wrapping takes the
// CEK first, unwrapping the KEK, and `Setting` wants KEK, UKM, S-box.
int CP_GOST_wrap(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted, uint8_t* mac,
                 const uint8_t* sbox) {
  return wrap(diversify, {kek, ukm, sbox}, cek, encrypted, mac);
}

int CP_GOST_unwrap(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac, const uint8_t* ukm,
                   uint8_t* cek, const uint8_t* sbox) {
  return unwrap(diversify, {kek, ukm, sbox}, encrypted, mac, cek);
}

int CP_GOST_wrap_simple(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted,
                        uint8_t* mac, const uint8_t* sbox) {
  return wrap(reverse_kek, {kek, ukm, sbox}, cek, encrypted, mac);
}

int CP_GOST_unwrap_simple(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac,
                          const uint8_t* ukm, uint8_t* cek, const uint8_t* sbox) {
  return unwrap(reverse_kek, {kek, ukm, sbox}, encrypted, mac, cek);
}

int TC26_GOST_wrap(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted,
                   uint8_t* mac, const uint8_t* sbox) {
  return wrap(derive_by_kdf_tree, {kek, ukm, sbox}, cek, encrypted, mac);
}

int TC26_GOST_unwrap(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac, const uint8_t* ukm,
                     uint8_t* cek, const uint8_t* sbox) {
  return unwrap(derive_by_kdf_tree, {kek, ukm, sbox}, encrypted, mac, cek);
}

}  // namespace tarnwell
