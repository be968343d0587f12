/*
 * Holds one party's side of a Diffie-Hellman agreement: the curve, the mode, a masked d, its
 * public point and the last shared x. A key pair is generated or copied from a signature key; then
 * a peer's point is validated, multiplied by d in the way the mode asks, and its x stored masked.
 * The variant with a factor takes the same key but returns the whole point and leaves the stored
 * secret alone.
 */
#include "gost/ecgost/ecdh.h"

#include "gost/curve/arithmetic.h"
#include "gost/curve/validation.h"
#include "gost/ecgost/failure.h"
#include "gost/selftest/elliptic.h"
#include "gost/selftest/ram.h"

namespace tarnwell {
namespace {

/// A point is validated on its own curve, so that must be ours: on a weak one the result would give d away.
bool is_valid_peer(const ECPOINT* peer, const ECURVE& curve, EcdhMode mode) {
  if (peer == nullptr || (peer->curve() != &curve && ECURVE_cmp(peer->curve(), &curve) != 0)) return false;
  return ECPOINT_FBW_init(peer) && ECDH_is_pubkey_valid(peer, mode);
}

// The point is multiplied by h first. That is public work, and d then meets only a point of order q.
std::optional<AffinePoint> agree_in_mode(const ECPOINT& peer, const ECDH& ecdh) {
  const Group group{*ecdh.curve};
  std::optional<Scalar> t = group.unmasked(ecdh.d.get());
  if (!t) return std::nullopt;
  const BIGNUM* h = ecdh.curve->cofactor();
  if (ecdh.mode == EcdhMode::plain || ::BN_is_one(h)) return group.multiple(*t, peer);

  if (ecdh.mode == EcdhMode::compatible) {
    // Dividing d by h beforehand cancels the later multiplication by h. With q = 7, h = 4 and d =
    // 3, the inverse of 4 is 2 and t is 6; then 6 * 4 = 24, which is 3 modulo 7, so the result is
    // 3 * Y. In cofactor mode t stays 3 and the result is 12 * Y, or 5 * Y.
    const std::optional<Scalar> inverse = group.inverse(group.reduced(h));
    if (!inverse) return std::nullopt;
    t = group.product(*t, *inverse);
  }
  ECPOINT cleared{peer};
  // A peer of small order ends at infinity when multiplied by h, and contains refuses that. The
  // test also meets the precondition of multiple.
  if (!ECPOINT_mul(&cleared, h) || !group.contains(cleared)) return std::nullopt;
  return group.multiple(*t, cleared);
}

}  // namespace

ECDH* ECDH_new(ECURVE* curve, EcdhMode mode) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECDH_new};
  if (curve == nullptr) return fail(Lib::ecgost);
  ECDH* ecdh = new_in_tested_ram<ECDH>(fail);
  if (ecdh == nullptr) return fail(Lib::ecgost);
  ecdh->curve = share(curve);
  if (curve->has_cofactor()) ecdh->mode = mode;
  return ecdh;
}

void ECDH_free(ECDH* ecdh) { drop_reference(ecdh); }

// This is a separate object, not another reference, so it needs a key pair of its own before it
// can agree.
ECDH* ECDH_dup(const ECDH* ecdh) {
  return ecdh == nullptr ? nullptr : ECDH_new(ecdh->curve.get(), ecdh->mode);
}

ECDH* ECGOST_dup_ECDH(const ECGOST* key) {
  if (key == nullptr) return nullptr;
  Owned<ECDH> ecdh{ECDH_new(key->curve(), EcdhMode::compatible)};
  if (!ecdh) return nullptr;
  ecdh->d = key->usable_d();
  if (key->Q() != nullptr) ecdh->public_point.reset(ECPOINT_dup(key->Q()));
  return ecdh.release();
}

int ECDH_size(const ECDH* ecdh) { return ecdh == nullptr ? 0 : ecdh->curve->field_size(); }

int CP_ECDH_size(const ECDH* ecdh) { return 2 * ECDH_size(ecdh); }

int ECDH_generate_key(ECDH* ecdh) {
  const ClosingFailure fail{EcgostFunction::ECDH_generate_key, LastError::key_agreement};
  if (ecdh == nullptr || !ecdh->curve->has_values() || !ECGOST_check()) return fail();
  ecdh->shared_secret = nullptr;
  // A complete pair with a usable d is kept. If d is there but cannot be unmasked, it is not
  // replaced: public_point_of fails below and so does the call.
  if (ecdh->d && ecdh->public_point && Group{*ecdh->curve}.unmasked(ecdh->d.get())) return 1;

  Owned<MaskedNumber> drawn = ecdh->d ? nullptr : draw_private_value(*ecdh->curve);
  Owned<ECPOINT> point = public_point_of(ecdh->d ? ecdh->d.get() : drawn.get(), *ecdh->curve);
  if (!point) return fail();
  // The pair changes only once the point exists, so a failed draw or multiplication leaves the old
  // halves in place.
  if (drawn) ecdh->d = std::move(drawn);
  ecdh->public_point = std::move(point);
  return 1;
}

int ECDH_is_pubkey_valid(const ECPOINT* point, EcdhMode mode) {
  // Multiplying by h removes a part of small order, so these two modes can skip the test of the
  // order. Any other value gets the full test.
  const bool clears_cofactor = mode == EcdhMode::cofactor || mode == EcdhMode::compatible;
  return point != nullptr && ECURVE_is_pubkey_valid(point, !clears_cofactor);
}

int ECDH_compute_key(const ECPOINT* peer, ECDH* ecdh) {
  const ClosingFailure fail{EcgostFunction::ECDH_compute_key, LastError::key_agreement};
  if (ecdh == nullptr || !ECGOST_DH_check()) return fail();
  if (!ecdh->d) return fail(Reason::internal_error);
  // From here on a failure leaves no secret, whereas the returns above leave the previous one in
  // place.
  ecdh->shared_secret = nullptr;
  if (!is_valid_peer(peer, *ecdh->curve, ecdh->mode)) return fail();
  // agree_in_mode reads h in every mode but plain, so a mode set on the object without a cofactor
  // must stop here.
  if (ecdh->mode != EcdhMode::plain && !ecdh->curve->has_cofactor()) return fail(Reason::internal_error);

  const std::optional<AffinePoint> agreed = agree_in_mode(*peer, *ecdh);
  if (!agreed) return fail();
  // Only x is kept, so a peer's Y and -Y give the same secret.
  ecdh->shared_secret.reset(new MaskedNumber{agreed->x});
  return 1;
}

std::optional<AffinePoint> agree_with_factor(const ECPOINT* peer, const BIGNUM* factor, const ECDH* ecdh) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECDH_compute_key};
  if (ecdh == nullptr || ::BN_is_negative(factor) || !ECGOST_DH_check() ||
      !is_valid_peer(peer, *ecdh->curve, EcdhMode::plain)) {
    return fail(Lib::ecgost);
  }
  if (!ecdh->d) return fail(Reason::internal_error, Lib::ecgost);
  const Group group{*ecdh->curve};
  const std::optional<Scalar> d = group.unmasked(ecdh->d.get());
  if (!d) return fail(Lib::ecgost);
  // With q = 7, d = 3 and a factor of 4, the scalar is 12 mod 7 = 5. A factor that is a multiple
  // of q makes it 0, the result is infinity, and the call fails.
  if (std::optional<AffinePoint> agreed = group.multiple(group.product(group.reduced(factor), *d), *peer)) {
    return agreed;
  }
  return fail(Lib::ecgost);
}

ECPOINT* CP_ECDH_compute_key(const ECPOINT* peer, const BIGNUM* ukm, const ECDH* ecdh) {
  const std::optional<AffinePoint> agreed =
      agree_with_factor(peer, ukm != nullptr ? ukm : ::BN_value_one(), ecdh);
  return agreed ? publish(*agreed, *ecdh->curve).release() : nullptr;
}

}  // namespace tarnwell
