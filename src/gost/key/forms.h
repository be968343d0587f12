// A key record's public or private key as DER that does not name its algorithm.
//
// An `i2d_` returns the length, or 0, and unless `out` is null writes at `*out` and moves that on. A `d2i_`
// gives its key to the record in `*slot`, or else to a new one, which it stores there; `slot` may be null. It
// returns the record and moves `*in` past the element. A failure changes neither.
#pragma once

#include "gost/key/key.h"

namespace tarnwell {

/// RSAPublicKey; for DSA, SEQUENCE { y, p, q, g } or, without parameters, the INTEGER y; or the GOST form of
/// the type (see gost/encoding/). An elliptic key gets only its `encoded_point`, for it has no curve yet.
int i2d_PublicKey(const EVP_PKEY* record, uint8_t** out);
EVP_PKEY* d2i_PublicKey(Nid nid, EVP_PKEY** slot, const uint8_t** in, long length);

/// RSA, DSA and our own two GOST types; the CryptoPro and TC26 types travel as PKCS #8 only. An opaque key is
/// written as it is. The reader sets `SourceFormat::own_form`.
int i2d_PrivateKey(const EVP_PKEY* record, uint8_t** out);
EVP_PKEY* d2i_PrivateKey(Nid nid, EVP_PKEY** slot, const uint8_t** in, long length);

/// A fully validated key of type `Nid::r3410`, `Nid::ecr3410`, `Nid::gost3410_94` or `Nid::gost3410_2001`.
/// `data` is the type's public-key form, alone, in a BIT STRING, or as the contents of one. For the first two
/// types, `parameters` that are null or NULL mean the default ones.
EVP_PKEY* d2i_GOST_public_key(Nid nid, const uint8_t* parameters, int parameters_length, const uint8_t* data,
                              int length);

}  // namespace tarnwell
