// ECDH, one party to an elliptic-curve Diffie-Hellman agreement.
#pragma once

#include <optional>

#include "gost/ecgost/group.h"
#include "gost/ecgost/key.h"

namespace tarnwell {

/// How a peer's point Y is kept from bringing in a part of small order, where the cofactor is h.
enum class EcdhMode : int32_t {
  plain = 0,       ///< d * Y, after checking that Y has order q.
  cofactor = 1,    ///< d * h * Y.
  compatible = 2,  ///< (d / h mod q) * h * Y, which is d * Y when Y has order q.
};

/// It is counted, and used by one thread at a time. All but the curve may be absent.
struct ECDH {
  Shared<ECURVE> curve;
  EcdhMode mode = EcdhMode::plain;
  Owned<MaskedNumber> d;
  Owned<ECPOINT> public_point;
  Owned<MaskedNumber> shared_secret;  ///< The x of the point last agreed.
  ReferenceCount references;
};

/// An object without keys. On a curve that has no cofactor the mode is always `plain`.
ECDH* ECDH_new(ECURVE* curve, EcdhMode mode);

/// Drops one reference; null is ignored.
void ECDH_free(ECDH* ecdh);
TARNWELL_OWNED(ECDH, ECDH_free);

/// The same curve and mode, without keys. Null for null.
ECDH* ECDH_dup(const ECDH* ecdh);

/// An object in `compatible` mode with copies of Q and, unless it is zero or opaque, of d. Null for null.
ECDH* ECGOST_dup_ECDH(const ECGOST* key);

/// The length in bytes of a coordinate, and of both; 0 for null.
int ECDH_size(const ECDH* ecdh);
int CP_ECDH_size(const ECDH* ecdh);

/// Completes the key pair: without d both halves are new. Drops the shared secret.
int ECDH_generate_key(ECDH* ecdh);

/// `ECURVE_is_pubkey_valid`, with the check of the order in `plain` mode only.
int ECDH_is_pubkey_valid(const ECPOINT* point, EcdhMode mode);

/// Agrees with a valid point of the object's own curve, and keeps the result as the shared secret.
int ECDH_compute_key(const ECPOINT* peer, ECDH* ecdh);

/// (ukm * d mod q) * peer as a new point on the object's curve, which must outlive it. Whatever the mode, the
/// peer must have order q and NO cofactor is applied: see `vko` for that. A null `ukm` is 1, and 0 fails.
ECPOINT* CP_ECDH_compute_key(const ECPOINT* peer, const BIGNUM* ukm, const ECDH* ecdh);

/// The body of `CP_ECDH_compute_key`, whose result stays in a fixed width.
std::optional<AffinePoint> agree_with_factor(const ECPOINT* peer, const BIGNUM* factor, const ECDH* ecdh);

}  // namespace tarnwell
