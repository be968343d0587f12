// The built-in curves that an encoding may name: secp256r1, and the CryptoPro and TC26 sets for real use.
#pragma once

#include "gost/ecgost/key.h"

namespace tarnwell {

/// A new projective curve; null, with an entry of Lib::x509, for any other curve.
ECURVE* ECURVE_find_params_by_nid(Nid nid);
ECURVE* ECURVE_find_params_by_oid(const ASN1_OBJECT* oid);

/// Moves the key, with its public point, to a new curve of a CryptoPro or TC26 set. Any other NID gives 0,
/// without an entry or a change.
int CP_ECGOST_nid2params(ECGOST* key, Nid parameter_set);

/// The curve's NID; for a curve without one, that of the first equal curve among secp256r1 and the CryptoPro
/// sets, or `Nid::undef`.
Nid name_of(const ECURVE& curve);

}  // namespace tarnwell
