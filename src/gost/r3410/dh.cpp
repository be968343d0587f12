/*
 * Makes key pairs and shared values modulo p on a `DH` record, along two paths. In the first,
 * `DH_generate_key` fills the pair and `DH_compute_key` raises the peer's value to `priv_key`. In
 * the one-pass form, `EG_generate_key` draws an exponent and keeps only its results, and
 * `EG_compute_key` finds the shared value again from the `pub_key` received. Both paths go through
 * `shared_value`, which tests the peer first, and through `power`, which reuses the Montgomery
 * context stored in the record. The record holds private and shared values masked.
 */
#include "gost/r3410/dh.h"

#include "frame/error/codes/dh.h"
#include "gost/r3410/power.h"
#include "gost/selftest/ram.h"
#include "gost/signature/draw.h"

namespace tarnwell {
namespace {

bool has_usable_group(const DH& key) {
  return key.q ? is_usable_group(key.p.get(), key.q.get()) : is_usable_modulus(key.p.get());
}

/// The group must be usable.
Owned<BIGNUM> power(DH& key, const BIGNUM* base, const BIGNUM* exponent) {
  // The comparison is by value, so a new p is noticed however it came into the record.
  // `montgomery_p` is cleared first and set last: while it is present, the context beside it is
  // complete and belongs to that p.
  if (!key.montgomery_p || ::BN_cmp(key.montgomery_p.get(), key.p.get()) != 0) {
    key.montgomery_p.reset();
    key.montgomery.reset(allocated(::BN_MONT_CTX_new()));
    completed(::BN_MONT_CTX_set(key.montgomery.get(), key.p.get(), new_number_context().get()));
    key.montgomery_p = copy_of(key.p.get());
  }
  return secret_power(base, exponent, key.p.get(), key.montgomery.get());
}

/// p - 1, for a usable p.
Owned<BIGNUM> group_order(const DH& key) {
  Owned<BIGNUM> order = copy_of(key.p.get());
  completed(::BN_sub_word(order.get(), 1));
  return order;
}

bool is_sound_peer(DH& key, const BIGNUM* y) {
  if (y == nullptr || !has_usable_group(key)) return false;
  // With p = 23 and q = 11, the values 1 and 22 fall here. Then 2 passes the next test, since 2^11
  // = 2048 = 89 * 23 + 1, and 5 fails it, since 5^11 gives 22.
  if (::BN_cmp(y, ::BN_value_one()) <= 0 || ::BN_cmp(y, group_order(key).get()) >= 0) return false;
  return !key.q || ::BN_is_one(power(key, y, key.q.get()).get());
}

/// Null for an unsound peer.
Owned<BIGNUM> shared_value(DH& key, const BIGNUM* peer, const BIGNUM* x) {
  return is_sound_peer(key, peer) ? power(key, peer, x) : nullptr;
}

/// Null for a value that is absent, damaged or not positive.
Owned<BIGNUM> usable_exponent(const MaskedNumber* private_value) {
  Owned<BIGNUM> x{private_value == nullptr ? nullptr : BN_unmask(private_value)};
  return x && is_positive(x.get()) ? std::move(x) : nullptr;
}

/// Drops the key's pair, and returns a new exponent, or null.
Owned<BIGNUM> start_new_pair(DH& key) {
  key.pub_key.reset();
  key.priv_key.reset();
  if (!key.g || !has_usable_group(key)) return nullptr;
  return key.q ? draw_below(key.q.get()) : draw_below(group_order(key).get());
}

Failed not_agreed(const Failure& fail, Cause cause) {
  ERR_set_last_error_soft(LastError::key_agreement);
  return fail(cause);
}

}  // namespace

DH* DH_new() { return new_in_tested_ram<DH>({Lib::gosts, DhFunction::DH_new}); }

void DH_free(DH* key) { delete key; }

DH* GOSTS_DH_free(DH* key) {
  DH_free(key);
  return nullptr;
}

DH* R3410_dup_DH(const GOSTS* source) {
  Owned<DH> key{source == nullptr ? nullptr : DH_new()};
  if (!key) return nullptr;
  key->p = copy_of(source->p.get());
  key->q = copy_of(source->q.get());
  key->g = copy_of(source->a.get());
  key->length = key->q ? ::BN_num_bits(key->q.get()) : 0;
  key->pub_key = copy_of(source->y.get());
  // An opaque x is ciphertext and no exponent. The unmasking is only a test: what is copied is the
  // masked form, and a key whose x fails is still returned, without `priv_key`.
  if (!source->opaque_mac && usable_exponent(source->x.get())) {
    key->priv_key.reset(BN_dup_masked(source->x.get()));
  }
  return key.release();
}

int DH_nid2params(DH* key, ParamSetId id) {
  if (key == nullptr) return fail_with(LastError::bad_argument);
  const std::optional<ParamSet> set = find_param_set(id);
  if (!set || id == ParamSetId::test) return fail_with(LastError::unknown_parameter_set);
  key->p = number_from_be(set->p);
  key->q = set->q.empty() ? nullptr : number_from_be(set->q);
  key->g = number_from_be(set->a);
  return 1;
}

int DH_generate_key(DH* key) {
  const Failure fail{Lib::dh, DhFunction::DH_generate_key};
  const Owned<BIGNUM> x = key == nullptr ? nullptr : start_new_pair(*key);
  if (!x) return not_agreed(fail, Lib::bn);
  key->pub_key = power(*key, key->g.get(), x.get());
  key->priv_key.reset(BN_mask(x.get()));
  return 1;
}

int DH_compute_key(uint8_t* out, const BIGNUM* peer, DH* key) {
  const Failure fail{Lib::dh, DhFunction::DH_compute_key};
  if (key == nullptr || !key->priv_key) return fail(DhReason::no_private_value).returning(-1);
  key->shared.reset();

  const Owned<BIGNUM> x = usable_exponent(key->priv_key.get());
  const Owned<BIGNUM> shared = x ? shared_value(*key, peer, x.get()) : nullptr;
  if (!shared) return fail(Lib::bn).returning(-1);
  // No power of a number from 2 to p - 2 is 0 modulo a prime, so 0 means that p is composite, as
  // in 3^2 modulo 9.
  if (::BN_is_zero(shared.get())) return not_agreed(fail, Lib::bn).returning(-1);

  key->shared.reset(BN_mask(shared.get()));
  return out == nullptr ? BN_num_bytes(shared.get()) : ::BN_bn2bin(shared.get(), out);
}

int EG_generate_key(const BIGNUM* peer, DH* key) {
  const Failure fail{Lib::dh, DhFunction::EG_generate_key};
  const Owned<BIGNUM> y = copy_of(peer);  // It may be the key's own `pub_key`, which is about to go.
  const Owned<BIGNUM> x = key == nullptr ? nullptr : start_new_pair(*key);
  const Owned<BIGNUM> shared = x ? shared_value(*key, y.get(), x.get()) : nullptr;
  if (!shared) return not_agreed(fail, Lib::dh);
  key->pub_key = power(*key, key->g.get(), x.get());
  // The one-time x is not kept. With p = 23, g = 2 and a receiver's exponent of 3, y is 8; x = 5
  // then gives 9 to send and 16 to share, and the receiver finds 9^3 = 16 too.
  key->priv_key.reset(BN_mask(shared.get()));
  return 1;
}

int EG_compute_key(const MaskedNumber* private_value, DH* key) {
  const Failure fail{Lib::dh, DhFunction::EG_compute_key};
  if (key == nullptr) return not_agreed(fail, Lib::dh);
  // Unmasked before the reset below, so that `private_value` may be the key's own `shared`.
  const Owned<BIGNUM> x = usable_exponent(private_value);
  key->shared.reset();
  if (!x || !key->pub_key) return not_agreed(fail, Lib::dh);

  const Owned<BIGNUM> shared = shared_value(*key, key->pub_key.get(), x.get());
  if (!shared) {
    not_agreed(fail, Lib::bn);
    return fail(Lib::dh);
  }
  key->shared.reset(BN_mask(shared.get()));
  return 1;
}

}  // namespace tarnwell
