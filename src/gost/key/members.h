// The two members that every encoding of a key is built from, its parameters and its public value, by key
// type. For gost/key/ only.
//
// The readers change the record even when they fail, so it must be one that the caller has just made.
#pragma once

#include "frame/asn1/values.h"
#include "gost/key/key.h"

namespace tarnwell {

/// A record whose inner key has no values; null for a type that has no encodings.
Owned<EVP_PKEY> blank_record(Nid nid);

enum class ParameterForm { absent, null, oid, sequence, other };

/// That of the `parameters` of an AlgorithmIdentifier, which are empty when absent.
ParameterForm form_of(ByteView parameters);

/// Without a SEQUENCE, RSA and DSA keys stay as they are, `Nid::r3410` gets the default set unless it has
/// parameters, and `Nid::ecr3410` needs the OID of a curve. The other types need one.
bool read_parameters(EVP_PKEY& record, ByteView parameters);

/// As `save_parameters` says; NULL for a DSA key that inherits its issuer's. `Nid::r3410` first gets the
/// default set if it needs one, and an elliptic key its parameter mode.
Der write_parameters(EVP_PKEY& record);

// RFC 3279, 2.3.2: Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER }
Der write_dsa_parameters(const DSA& key);

/// Reads the next element. An elliptic key keeps it for `decode_point`.
bool read_public_value(EVP_PKEY& record, BerReader& reader);

/// Gives an elliptic key, whose curve is known by now, its point; other keys need nothing.
bool decode_point(EVP_PKEY& record);

/// The contents of a subjectPublicKey: that of DSA and of `Nid::r3410` is the bare INTEGER.
Der write_public_value(const EVP_PKEY& record);

/// The octets of a BIT STRING, after the count of unused bits.
std::optional<ByteView> read_bit_string(BerReader& reader);

/// A BIT STRING of whole octets; empty for none.
Der der_bit_string(ByteView octets);

/// Hands the reader's input to a `d2i_`, ours or libcrypto's, with a key to fill or none, and moves the
/// reader on. Returns what the `d2i_` does.
template <class Key>
Key* read_with(Key* (*d2i)(Key**, const uint8_t**, long), BerReader& reader,
               std::type_identity_t<Key>* key = nullptr) {
  const LibcryptoErrorScope scope;
  const ByteView input = reader.rest();
  const uint8_t* in = input.data();
  Key* read = d2i(&key, &in, std::ssize(input));
  if (read != nullptr) reader = BerReader{input.subspan(in - input.data())};
  return read;
}

}  // namespace tarnwell
