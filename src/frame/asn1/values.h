// Numbers, identifiers and sequences, read with a `BerReader` and written as DER.
#pragma once

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "frame/asn1/ber.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The value of an INTEGER's contents; null when it is negative. Old writers pad INTEGERs, and write zero as
/// no octets at all: libcrypto refuses both, and this does not.
Owned<BIGNUM> integer_from(ByteView contents);

/// The next element as such an INTEGER; null for anything else.
Owned<BIGNUM> read_integer(BerReader& reader);

/// None for a number that is absent, negative or too large.
std::optional<int> int_from(const BIGNUM* number);

/// The next element as an OBJECT IDENTIFIER, with `Nid::undef` for one that is not registered.
std::optional<Nid> read_oid(BerReader& reader);

/// Whether the next element was a NULL.
bool read_null(BerReader& reader);

/// A reader of the members of the next element, which must be a SEQUENCE.
std::optional<BerReader> read_sequence(BerReader& reader);

// RFC 5280: AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
struct AlgorithmView {
  Nid nid;
  ByteView parameters;  ///< The whole element, in the reader's input; empty when absent.
};

std::optional<AlgorithmView> read_algorithm(BerReader& reader);

/// One whole element. Empty stands for one that could not be written, which spoils the SEQUENCE around it and
/// makes `emit` give 0.
using Der = SecretBytes;

Der der_element(Tag tag, ByteView contents);
Der der_null();
Der der_sequence(const std::vector<Der>& members);

/// Empty for an absent or negative number.
Der der_integer(const BIGNUM* number);
Der der_integer(uint32_t number);

/// Empty for a `Nid` without an OID.
Der der_oid(Nid nid);

/// What an `i2d_`, ours or libcrypto's, writes for an object that does not change meanwhile; empty for null.
template <class T>
Der der_of(int (*i2d)(const T*, uint8_t**), const std::type_identity_t<T>* object) {
  if (object == nullptr) return {};
  const LibcryptoErrorScope scope;
  Der der(std::max(i2d(object, nullptr), 0));
  uint8_t* out = der.data();
  return !der.empty() && i2d(object, &out) == std::ssize(der) ? der : Der{};
}

}  // namespace tarnwell
