/*
 * Turns the private value of a key from clear to opaque and back, and binds keys to a PSE. The
 * public functions only add their error codes to shared templates, for which `Kind` supplies the
 * lock, the private field and its size. `opaque_mac` is the state: while it is set, the private
 * field holds ciphertext. `convert` tests and changes that state under one lock, whereas
 * `set_protected_form` and `get_protected_form` take none.
 */
#include "keystore/pse/opaque_key.h"

#include "frame/base/lock.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/codes/r3410.h"
#include "frame/error/failure.h"
#include "gost/r3410/parameter_data.h"
#include "keystore/pse/wrap.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// What differs between the two kinds of key.
template <class Key>
struct Kind;

template <>
struct Kind<GOSTS> {
  static constexpr Lock lock = Lock::r3410;
  static auto& private_value(auto& key) { return key.x; }
  static int size(const GOSTS&) { return r3410_q_size; }
};

template <>
struct Kind<ECGOST> {
  static constexpr Lock lock = Lock::ecgost;
  static auto& private_value(auto& key) { return key.d; }
  // Depends on the curve, so the key must have its curve before it is converted.
  static int size(const ECGOST& key) { return key.curve()->order_size(); }
};

template <class Key>
PSE* pse_of(const Key* key) {
  // Guards only the reading of the pointer. The caller gets no reference, so the key must keep its
  // binding while the result is in use.
  const GlobalLock lock{Kind<Key>::lock};
  return key == nullptr ? nullptr : key->pse.get();
}

template <class Key>
bool bind(Key* key, PSE* pse) {
  if (key == nullptr || pse == nullptr) return false;
  // `convert` calls this with the same lock held, so the lock must be one that a thread can take
  // again.
  const GlobalLock lock{Kind<Key>::lock};
  key->pse = binding_to(pse);
  return true;
}

template <class Key>
bool wrap(Key& key, PSE* pse) {
  const int size = Kind<Key>::size(key);
  // The value with room for the MAC behind it, 32 + 4 bytes for a GOST R 34.10-94 key. `PSE_wrap`
  // works in place, and the key is changed only after it has succeeded.
  SecretBytes bytes(size + goste_mac_size);
  if (!Kind<Key>::private_value(key)->unmask_into(MutableByteView{bytes}.first(size))) return false;
  if (!PSE_wrap(pse, bytes.data(), bytes.data(), size)) return false;
  set_protected_form(key, bytes);
  return true;
}

template <class Key>
bool unwrap(Key& key, PSE* pse) {
  const int size = Kind<Key>::size(key);
  SecretBytes bytes(size + goste_mac_size);
  if (!get_protected_form(key, bytes) || !PSE_unwrap(pse, bytes.data(), bytes.data(), size)) return false;
  Kind<Key>::private_value(key).reset(new MaskedNumber{ByteView{bytes}.first(size)});
  // Marks the key as clear; left set, it would have the clear value taken for ciphertext.
  key.opaque_mac = nullptr;
  return true;
}

enum class State { clear, opaque };

template <class Key>
bool convert(Key* key, PSE* pse, State wanted) {
  const GlobalLock lock{Kind<Key>::lock};
  // A key with only a public part has nothing to convert and fails.
  if (key == nullptr || !Kind<Key>::private_value(*key)) return false;
  // Comes before the PSE is looked at: a key already in the wanted state succeeds with no PSE, and
  // is not bound to a given one.
  if (wanted == (key->opaque_mac ? State::opaque : State::clear)) return true;

  // A given PSE goes before the key's own for this conversion, but does not replace an existing
  // binding.
  if (pse == nullptr) pse = key->pse.get();
  if (pse == nullptr || !(wanted == State::opaque ? wrap(*key, pse) : unwrap(*key, pse))) return false;

  // Only now: a key that had been tried against a wrong PSE would later be wrapped under it.
  return key->pse || bind(key, pse);
}

}  // namespace

template <class Key>
void set_protected_form(Key& key, ByteView form) {
  // The last 4 bytes are the MAC and those before them the ciphertext, so `form` must be longer
  // than 4 bytes.
  Owned<BIGNUM> mac = number_from_be(form.last(goste_mac_size));
  Kind<Key>::private_value(key).reset(new MaskedNumber{form.first(form.size() - goste_mac_size)});
  key.opaque_mac = std::move(mac);
}

template <class Key>
bool get_protected_form(const Key& key, MutableByteView form) {
  // The key must be opaque. As a number the MAC has lost its leading zeros, and the padded write
  // restores them: 0x1234 becomes 00 00 12 34.
  return Kind<Key>::private_value(key)->unmask_into(form.first(form.size() - goste_mac_size)) &&
         ::BN_bn2binpad(key.opaque_mac.get(), form.last(goste_mac_size).data(), goste_mac_size) ==
             goste_mac_size;
}

// The templates are defined only in this file, so other files link against these instances.
// Another type of key needs its own `Kind` and its own pair here.
template void set_protected_form(GOSTS&, ByteView);
template void set_protected_form(ECGOST&, ByteView);
template bool get_protected_form(const GOSTS&, MutableByteView);
template bool get_protected_form(const ECGOST&, MutableByteView);

PSE* R3410_get_pse(const GOSTS* key) { return pse_of(key); }

PSE* ECGOST_get_pse(const ECGOST* key) { return pse_of(key); }

int R3410_set_pse(GOSTS* key, PSE* pse) { return bind(key, pse); }

int ECGOST_set_pse(ECGOST* key, PSE* pse) { return bind(key, pse); }

int R3410_encrypt_opaque(GOSTS* key, PSE* pse) {
  const Failure fail{Lib::r3410, R3410Function::R3410_encrypt_opaque};
  if (!convert(key, pse, State::opaque)) return fail(Lib::pse, Lib::pse);
  return 1;
}

int R3410_decrypt_opaque(GOSTS* key, PSE* pse) {
  const Failure fail{Lib::r3410, R3410Function::R3410_decrypt_opaque};
  if (!convert(key, pse, State::clear)) return fail(Lib::pse);
  return 1;
}

int ECGOST_encrypt_opaque(ECGOST* key, PSE* pse) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_encrypt_opaque};
  if (!convert(key, pse, State::opaque)) return fail(Lib::pse, Lib::pse);
  return 1;
}

int ECGOST_decrypt_opaque(ECGOST* key, PSE* pse) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_decrypt_opaque};
  if (!convert(key, pse, State::clear)) return fail(Lib::pse, Lib::pse);
  return 1;
}

}  // namespace tarnwell
