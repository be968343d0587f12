// The sign and verify slots of the GOST digest records: `GOSTS_sign`, `ECGOST_verify` and their like, with
// the key last. Those with a prefix ignore `type`, and always use the CryptoPro form.
#pragma once

#include "gost/ecgost/signature.h"
#include "gost/r3410/refused.h"
#include "gost/r3410/verify.h"

namespace tarnwell {

// Adapts a function that takes the key second to the slot's order, with the key last. The function
// and the type are template arguments, so each combination is a plain function that fits into a
// record. Nid::undef as `fixed_type` passes the caller's type on; any other value replaces it.
template <class Key, auto sign, Nid fixed_type = Nid::undef>
int signing(Nid type, const uint8_t* digest, int length, uint8_t* signature, int* signature_length,
            Key* key) {
  return sign(fixed_type == Nid::undef ? type : fixed_type, key, digest, length, signature, signature_length);
}

// Works as signing does, but the key is const and the signature is input with a known length.
template <class Key, auto verify, Nid fixed_type = Nid::undef>
int verifying(Nid type, const uint8_t* digest, int length, const uint8_t* signature, int signature_length,
              const Key* key) {
  return verify(fixed_type == Nid::undef ? type : fixed_type, key, digest, length, signature,
                signature_length);
}

inline constexpr auto R3410_signing = signing<GOSTS, GOSTS_sign>;
inline constexpr auto R3410_verifying = verifying<GOSTS, GOSTS_verify>;

// A caller that passes another type still gets gost3410_94_with_gost3411_94.
inline constexpr auto CP_R3410_signing = signing<GOSTS, GOSTS_sign, Nid::gost3410_94_with_gost3411_94>;
inline constexpr auto CP_R3410_verifying = verifying<GOSTS, GOSTS_verify, Nid::gost3410_94_with_gost3411_94>;

inline constexpr auto ECGOST_signing = signing<ECGOST, ECGOST_sign>;
inline constexpr auto ECGOST_verifying = verifying<ECGOST, ECGOST_verify>;

inline constexpr auto CP_ECGOST_signing = signing<ECGOST, ECGOST_sign, Nid::gost3410_2001_with_gost3411_94>;
inline constexpr auto CP_ECGOST_verifying =
    verifying<ECGOST, ECGOST_verify, Nid::gost3410_2001_with_gost3411_94>;

// The 2001 and 2012 slots share ECGOST_sign and ECGOST_verify; the fixed type is all that differs
// between them.
inline constexpr auto GOSTR3410_2012_256_signing =
    signing<ECGOST, ECGOST_sign, Nid::gost3410_2012_256_with_digest>;
inline constexpr auto GOSTR3410_2012_256_verifying =
    verifying<ECGOST, ECGOST_verify, Nid::gost3410_2012_256_with_digest>;

inline constexpr auto GOSTR3410_2012_512_signing =
    signing<ECGOST, ECGOST_sign, Nid::gost3410_2012_512_with_digest>;
inline constexpr auto GOSTR3410_2012_512_verifying =
    verifying<ECGOST, ECGOST_verify, Nid::gost3410_2012_512_with_digest>;

}  // namespace tarnwell
