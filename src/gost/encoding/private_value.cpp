/*
 * Reads, writes, copies and replaces the private value of both key types, either as a clear number
 * or as ciphertext with its MAC. The presence of `mac` is what tells the two apart. `write_opaque`
 * first takes a copy with `private_value_of`, which holds the lock only while copying, and then
 * encodes that copy with `der_private_value`.
 */
#include "gost/encoding/private_value.h"

#include "frame/base/lock.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

Owned<MaskedNumber> read_masked(BerReader& reader) {
  const Owned<BIGNUM> clear = read_integer(reader);
  return Owned<MaskedNumber>{clear ? BN_mask(clear.get()) : nullptr};
}

// Number and MAC are copied under one lock: taken separately, a ciphertext could meet an absent
// MAC and be written as a clear value. They come by reference, so that neither is read before the
// lock is held.
PrivateValue copy_under(Lock lock, const Owned<MaskedNumber>& number, const Owned<BIGNUM>& mac) {
  const GlobalLock held{lock};
  return {Owned<MaskedNumber>{BN_dup_masked(number.get())}, copy_of(mac.get())};
}

template <class Key>
int write_opaque(const Key* key, uint8_t** out) {
  if (key == nullptr) return 0;
  const PrivateValue value = private_value_of(*key);
  return value.mac ? emit(der_private_value(value), out) : 0;
}

}  // namespace

std::optional<PrivateValue> read_private_value(BerReader& reader) {
  PrivateValue value;
  if (auto pair = read_sequence(reader)) {
    // Braces fix the order of evaluation, so the ciphertext is read before the MAC.
    value = {read_masked(*pair), read_integer(*pair)};
    if (!value.mac || !pair->at_end()) return std::nullopt;
  } else {
    value.number = read_masked(reader);
  }
  if (!value.number) return std::nullopt;
  return value;
}

Der der_private_value(const PrivateValue& value) {
  // Zero is refused only without a MAC, since a ciphertext may happen to be zero.
  if (!value.number || (!value.mac && value.number->is_zero())) return {};
  const Owned<BIGNUM> number{BN_unmask(value.number.get())};
  if (!value.mac) return der_integer(number.get());
  return der_sequence({der_integer(number.get()), der_integer(value.mac.get())});
}

PrivateValue private_value_of(const GOSTS& key) { return copy_under(Lock::r3410, key.x, key.opaque_mac); }

PrivateValue private_value_of(const ECGOST& key) { return copy_under(Lock::ecgost, key.d, key.opaque_mac); }

void set_private_value(GOSTS& key, PrivateValue value) {
  key.x = std::move(value.number);
  key.opaque_mac = std::move(value.mac);
  key.k.reset();
  key.r.reset();
  key.xr.reset();
}

void set_private_value(ECGOST& key, PrivateValue value) {
  key.d = std::move(value.number);
  key.opaque_mac = std::move(value.mac);
  key.nonce.reset();
}

int i2d_R3410PrivateKey_opaque(const GOSTS* key, uint8_t** out) { return write_opaque(key, out); }

int i2d_ECGOSTPrivateKey_opaque(const ECGOST* key, uint8_t** out) { return write_opaque(key, out); }

}  // namespace tarnwell
