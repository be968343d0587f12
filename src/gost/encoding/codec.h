// What the codecs of the two key families share. For gost/encoding/ only.
#pragma once

#include <concepts>
#include <optional>

#include "frame/asn1/values.h"
#include "gost/ecgost/key.h"
#include "gost/r3410/key.h"

namespace tarnwell {

/// The body of every `i2d_`.
template <class Key>
int encode(const Key* key, uint8_t** out, Der (*write)(const Key&)) {
  return key == nullptr ? 0 : emit(write(*key), out);
}

template <class Key>
Owned<Key> blank_key() {
  if constexpr (std::same_as<Key, GOSTS>) {
    return Owned<Key>{GOSTS_new()};
  } else {
    return Owned<Key>{ECGOST_new_null()};
  }
}

/// The body of every `d2i_`. `read` reports its own failure, and changes the key only when it has succeeded.
template <class Key>
Key* decode(Key** slot, const uint8_t** in, long length, bool (*read)(BerReader&, Key&)) {
  const bool supplied = slot != nullptr && *slot != nullptr;
  Owned<Key> made = supplied ? nullptr : blank_key<Key>();
  Key* key = supplied ? *slot : made.get();

  BerReader reader = reader_at(in, length);
  if (key == nullptr || !read(reader, *key)) return nullptr;

  *in = reader.rest().data();
  if (slot != nullptr) *slot = key;
  return supplied ? key : made.release();
}

/// The version of a private key is the first octet of its INTEGER, or 0 without one.
std::optional<int32_t> read_version(BerReader& reader);

/// One octet: the low seven bits.
Der der_version(int32_t version);

/// RFC 4491, 2.3, with the digest set optional as in RFC 9215, 4.2:
///
///     SEQUENCE { publicKeyParamSet OBJECT IDENTIFIER, digestParamSet OBJECT IDENTIFIER OPTIONAL,
///                encryptionParamSet OBJECT IDENTIFIER OPTIONAL }
///
/// A set that is absent or not registered is `Nid::undef`.
struct ParameterSets {
  Nid key = Nid::undef;
  Nid digest = Nid::undef;
  Nid cipher = Nid::undef;

  template <class Key>
  static ParameterSets of(const Key& record) {
    return {record.param_nid, record.hash_param_nid, record.cipher_param_nid};
  }

  template <class Key>
  void give_to(Key& record) const {
    record.param_nid = key;
    record.hash_param_nid = digest;
    record.cipher_param_nid = cipher;
  }
};

enum class DigestSet { required, optional };

/// Reads all the members of that SEQUENCE.
std::optional<ParameterSets> read_parameter_sets(BerReader& members, DigestSet digest);

Der der_parameter_sets(const ParameterSets& sets, DigestSet digest);

}  // namespace tarnwell
