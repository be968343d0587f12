/*
 * Creates, fills and clears an `ECGOST` key and keeps its members in step. Both ways of computing
 * a public point end in `set_Q`, which puts an affine copy on the key's curve, while a change of
 * curve goes through `set_curve`, which carries Q along. Code that needs d gets it from
 * `usable_d`, as a copy made under `Lock::ecgost`.
 */
#include "gost/ecgost/key.h"

#include "frame/base/lock.h"
#include "frame/error/codes/ecgost.h"
#include "gost/curve/built_in.h"
#include "gost/ecgost/failure.h"
#include "gost/ecgost/group.h"
#include "gost/selftest/elliptic.h"

namespace tarnwell {

void ECGOST::set_curve(Shared<ECURVE> curve) {
  // Q is rebound before the move, which leaves `curve` empty.
  if (Q_) Q_->rebind(*curve);
  curve_ = std::move(curve);
  // The nonce's r is an x on the old curve, reduced modulo the old q, so it would spoil a
  // signature on the new one.
  nonce.reset();
}

bool ECGOST::set_Q(const ECPOINT* point) {
  Owned<ECPOINT> copy;
  if (point != nullptr) {
    copy.reset(ECPOINT_new(curve()));
    copy->assign(*point);
    // The conversion works on the copy, so a failure leaves the old Q and its flag in place.
    if (!copy->convert(CoordinateType::affine)) return false;
  }
  Q_ = std::move(copy);
  // The flag tells of verifications with the old point; the new one starts counting afresh.
  has_verified = false;
  return true;
}

Owned<MaskedNumber> ECGOST::usable_d() const {
  const GlobalLock lock{Lock::ecgost};
  // In an opaque key d holds ciphertext, which must not enter the arithmetic as if it were the
  // private value.
  if (!d || is_opaque() || d->is_zero()) return nullptr;
  return Owned<MaskedNumber>{BN_dup_masked(d.get())};
}

ECGOST* ECGOST_new(ECURVE* curve) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_new};
  Shared<ECURVE> held = curve != nullptr ? share(curve) : Shared<ECURVE>{ECURVE_init(nullptr)};
  if (!held) return fail(Lib::ecgost);

  Owned<ECGOST> key{new ECGOST{std::move(held)}};
  const ECPOINT blank{*key->curve()};
  key->set_Q(&blank);
  // No bytes make a zero d, which `usable_d` treats like a missing one: the key cannot sign until
  // it gets a real d.
  key->d.reset(new MaskedNumber{ByteView{}});
  key->param_nid = Nid::gost3410_2001_a;
  key->hash_param_nid = Nid::gost3411_94_cryptopro_params;
  return key.release();
}

ECGOST* ECGOST_new_null() { return new ECGOST{Shared<ECURVE>{ECURVE_new(CoordinateType::projective)}}; }

void ECGOST_free(ECGOST* key) { drop_reference(key); }

void ECGOST_clean(ECGOST* key) {
  if (key == nullptr) return;
  key->nonce.reset();
  key->d = nullptr;
  key->opaque_mac = nullptr;
  // The curve and the parameter sets stay, so the key can be filled again.
  key->set_Q(nullptr);
}

int ECGOST_assign_parameters(ECGOST* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_new};
  Shared<ECURVE> curve{key == nullptr ? nullptr : ECURVE_init(nullptr)};
  if (!curve) return fail(Lib::ecgost);
  key->set_curve(std::move(curve));
  return 1;
}

int ECGOST_key_pair_generation(ECGOST* key) {
  const ClosingFailure fail{EcgostFunction::ECGOST_key_pair_generation, LastError::key_agreement};
  if (key == nullptr || !ECGOST_check()) return fail();

  Owned<MaskedNumber> d = draw_private_value(*key->curve());
  const Owned<ECPOINT> Q = public_point_of(d.get(), *key->curve());
  // `set_Q` is the last step that can fail, so d and the MAC are replaced after it and the old
  // pair survives a failure.
  if (!Q || !key->set_Q(Q.get())) return fail();
  key->d = std::move(d);
  key->opaque_mac = nullptr;
  return 1;
}

int ECGOST_generate_pubkey(ECGOST* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_generate_pubkey};
  if (key == nullptr) return fail(Lib::ecgost);

  // The temporary copy of d lives until the end of this statement, so the pointer holds throughout
  // the call.
  const Owned<ECPOINT> Q = public_point_of(key->usable_d().get(), *key->curve());
  if (!Q || !key->set_Q(Q.get())) return fail(Lib::ecgost);
  return 1;
}

}  // namespace tarnwell
