// GOST R 34.10-94 keys and their parameters as DER, in the library's own forms and in CryptoPro's.
//
// An `i2d_` returns the length and, unless `out` is null, writes at `*out` and moves that on. A key that is
// null or lacks a member of the form gives 0, without an entry.
//
// A `d2i_` fills the key in `*slot`, or else a new one, which it stores there; `slot` may be null. It returns
// the key and moves `*in` past the element. A failure changes neither. Negative numbers are refused.
#pragma once

#include "gost/encoding/private_value.h"
#include "gost/r3410/key.h"

namespace tarnwell {

/// SEQUENCE { p INTEGER, q INTEGER, a INTEGER, validation }. A reader does without the last.
int i2d_R3410params(const GOSTS* key, uint8_t** out);
GOSTS* d2i_R3410params(GOSTS** slot, const uint8_t** in, long length);

/// SEQUENCE { x0 INTEGER, c INTEGER } when `params_flag` is set and neither is zero; else NULL.
int i2d_R3410_validation_params(const GOSTS* key, uint8_t** out);

/// SEQUENCE { version INTEGER, p INTEGER, q INTEGER, a INTEGER, y INTEGER, x PrivateValue }
int i2d_R3410PrivateKey(const GOSTS* key, uint8_t** out);
GOSTS* d2i_R3410PrivateKey(GOSTS** slot, const uint8_t** in, long length);

/// SEQUENCE { y INTEGER, p INTEGER, q INTEGER, a INTEGER } when `write_params` is set; else the INTEGER y.
/// The reader sets `write_params` by what it finds.
int i2d_R3410PublicKey(const GOSTS* key, uint8_t** out);
GOSTS* d2i_R3410PublicKey(GOSTS** slot, const uint8_t** in, long length);

/// RFC 4491, 2.3.1: GostR3410-94-PublicKeyParameters, the OIDs of the key, digest and, optionally, encryption
/// sets. The reader loads the key's set, and takes the form of `i2d_CP_R3410parameters` too.
int i2d_CP_R3410params(const GOSTS* key, uint8_t** out);
GOSTS* d2i_CP_R3410params(GOSTS** slot, const uint8_t** in, long length);

/// SEQUENCE { p INTEGER, q INTEGER, a INTEGER }
int i2d_CP_R3410parameters(const GOSTS* key, uint8_t** out);

/// RFC 4491, 2.3.1: an OCTET STRING of y, LITTLE-endian, in 128 bytes. Any length is read.
int i2d_CP_R3410PublicKey(const GOSTS* key, uint8_t** out);
GOSTS* d2i_CP_R3410PublicKey(GOSTS** slot, const uint8_t** in, long length);

/// Replaces p, q and a by those of a CryptoPro set; 0 for any other NID.
int CP_R3410_nid2params(GOSTS* key, Nid parameter_set);

/// The first CryptoPro set that has the key's p, q and a, or `Nid::undef`.
Nid CP_R3410_params2nid(const GOSTS* key);

/// 0 to 3 for the sets A to D, and 0 for any other NID, the exchange sets too.
int CP_R3410_nid2ndx(Nid parameter_set);

}  // namespace tarnwell
