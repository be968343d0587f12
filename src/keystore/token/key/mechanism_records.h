// The mechanism records that a key operation makes for one call to its token, and whose parameters they own.
//
// Each record keeps the layout that PKCS #11 gives it, since the module reads it as it stands; each is made
// zeroed, and a failed allocation is `std::bad_alloc`.
#pragma once

#include "frame/base/bytes.h"
#include "keystore/token/cryptoki.h"
#include "ossl/owned.h"

namespace tarnwell {

/// {mechanism, parameter, parameter length}, all zero.
CK_MECHANISM* CK_MECHANISM_new();

/// Releases the parameter by the mechanism: that of `CKM_GOSTR3410_KEY_WRAP` and `CKM_GOSTR3410_DERIVE` as
/// their records, that of `CKM_GOSTR3410_12_DERIVE` as a byte string, and any other not at all. Null is
/// ignored.
void CK_MECHANISM_free(CK_MECHANISM* mechanism);
TARNWELL_OWNED(CK_MECHANISM, CK_MECHANISM_free);

/// Its free releases the public data and the UKM too.
CK_GOSTR3410_DERIVE_PARAMS* CK_GOSTR3410_DERIVE_PARAMS_new();
void CK_GOSTR3410_DERIVE_PARAMS_free(CK_GOSTR3410_DERIVE_PARAMS* parameters);
TARNWELL_OWNED(CK_GOSTR3410_DERIVE_PARAMS, CK_GOSTR3410_DERIVE_PARAMS_free);

/// Its free releases the record alone: the wrap OID and the UKM are left to whoever set them.
CK_GOSTR3410_KEY_WRAP_PARAMS* CK_GOSTR3410_KEY_WRAP_PARAMS_new();
void CK_GOSTR3410_KEY_WRAP_PARAMS_free(CK_GOSTR3410_KEY_WRAP_PARAMS* parameters);
TARNWELL_OWNED(CK_GOSTR3410_KEY_WRAP_PARAMS, CK_GOSTR3410_KEY_WRAP_PARAMS_free);

/// VKO of GOST R 34.10-2001 (`CKM_GOSTR3410_DERIVE`, RFC 4357, 5.2) without a KDF. `point` is the peer's X
/// then Y, each LITTLE-endian; `ukm` is a LITTLE-endian number. Both are copied.
Owned<CK_MECHANISM> gostr3410_derive_mechanism(ByteView point, ByteView ukm);

/// VKO of GOST R 34.10-2012 (`CKM_GOSTR3410_12_DERIVE`, RFC 7836, 4.3.1) without a KDF, with the same
/// arguments. Its parameter is the byte string of the TC26 extension to PKCS #11, whose numbers take four
/// bytes, LITTLE-endian, on every machine: KDF, point length, point, UKM length, UKM.
Owned<CK_MECHANISM> gostr3410_12_derive_mechanism(ByteView point, ByteView ukm);

/// `CKM_GOSTR3410_KEY_WRAP` for `C_UnwrapKey`, with an empty parameter record: a GostR3410-KeyTransport
/// carries its own UKM and public key (RFC 4490, 4.2).
Owned<CK_MECHANISM> gostr3410_key_wrap_mechanism();

}  // namespace tarnwell
