// Elliptic-curve GOST keys and their parameters as DER, in the library's own forms and in those of CryptoPro
// and TC26. The functions are called as those of gost/encoding/r3410.h; a new key is `ECGOST_new_null`'s.
//
// No reader writes into the key's curve, which other keys may share: the key gets another.
#pragma once

#include "gost/ecgost/key.h"
#include "gost/encoding/named_curves.h"
#include "gost/encoding/private_value.h"

namespace tarnwell {

/// The curve's OID, NULL, or the explicit form, as `parameter_mode` says; a curve that has no OID is written
/// explicitly. The reader sets the mode by what it finds. NULL leaves the curve alone. An OID gives a curve
/// with that NID and NO VALUES, unless the key is on that curve already: see `ECURVE_find_params_by_nid`.
int i2d_ECGOSTparams(const ECGOST* key, uint8_t** out);
ECGOST* d2i_ECGOSTparams(ECGOST** slot, const uint8_t** in, long length);

/// ECParameters of ANSI X9.62, but that a and b are INTEGERs. The seed is skipped and never written.
///
///     SEQUENCE { version  INTEGER (1),
///                fieldID  SEQUENCE { fieldType OBJECT IDENTIFIER (prime-field), p INTEGER },
///                curve    SEQUENCE { a INTEGER, b INTEGER, seed BIT STRING OPTIONAL },
///                base     OCTET STRING, order INTEGER, cofactor INTEGER OPTIONAL }
int i2d_ECGOSTparams_explicit(const ECGOST* key, uint8_t** out);
int i2d_ECGOST_FIELD_ID(const ECGOST* key, uint8_t** out);
int i2d_ECGOST_CURVE(const ECGOST* key, uint8_t** out);

/// SEQUENCE { version INTEGER, parameters, publicKey OCTET STRING, d PrivateValue }
///
/// The parameters are written explicitly and read in any form: an OID loads its built-in curve, and NULL
/// needs a key that has a curve.
int i2d_ECGOSTPrivateKey(const ECGOST* key, uint8_t** out);
ECGOST* d2i_ECGOSTPrivateKey(ECGOST** slot, const uint8_t** in, long length);

/// An OCTET STRING of Q in the octet form, BIG-endian. The reader only stores `encoded_point`, for
/// `ECPOINT_bin2point` once the curve is known.
int i2d_ECGOSTPublicKey(const ECGOST* key, uint8_t** out);
ECGOST* d2i_ECGOSTPublicKey(ECGOST** slot, const uint8_t** in, long length);

/// RFC 4491, 2.3.2 and RFC 9215, 4.2: the OIDs of the key's set and, optionally, of the digest and encryption
/// sets. The reader loads the curve; an absent set becomes `Nid::undef`.
int i2d_CP_ECGOSTparams(const ECGOST* key, uint8_t** out);
ECGOST* d2i_CP_ECGOSTparams(ECGOST** slot, const uint8_t** in, long length);

/// RFC 4491, 2.3.2: an OCTET STRING of x then y, each LITTLE-endian. The reader only stores `encoded_point`,
/// for `CP_ECPOINT_bin2point`; bytes that are cut off the end read as zero.
int i2d_CP_ECGOSTPublicKey(const ECGOST* key, uint8_t** out);
ECGOST* d2i_CP_ECGOSTPublicKey(ECGOST** slot, const uint8_t** in, long length);

/// A new OCTET STRING of the point in the octet form, and in CryptoPro's.
ASN1_OCTET_STRING* ECPOINT_to_ASN1_OCTET_STRING(const ECPOINT* point, PointForm form);
ASN1_OCTET_STRING* CP_ECPOINT_to_ASN1_OCTET_STRING(const ECPOINT* point);

}  // namespace tarnwell
