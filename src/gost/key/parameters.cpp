/*
 * Queries, copies and compares domain parameters across key classes. `subgroup_key_in` gives DSA
 * and GOST R 34.10-94 keys one common view, with the GOST `a` in the place of g, while elliptic
 * keys go through their curve object. Copying duplicates the numbers of a group but shares a curve
 * by its reference count.
 */
#include "gost/key/parameters.h"

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// Turns away a null record too, so that the callers may read `type` after it.
bool has_own_parameters(const EVP_PKEY* record) {
  return record != nullptr &&
         (record->type == Nid::dsa || record->type == Nid::r3410 || record->type == Nid::ecr3410);
}

void copy_parameters(GOSTS& to, const GOSTS& from) {
  to.p = copy_of(from.p.get());
  to.q = copy_of(from.q.get());
  to.a = copy_of(from.a.get());
}

void copy_parameters(ECGOST& to, const ECGOST& from) {
  to.set_curve(share(from.curve()));
  to.version = from.version;
  to.parameter_mode = from.parameter_mode;
  to.point_form = from.point_form;
}

void copy_parameters(DSA& to, const SubgroupKey& from) {
  set_dsa_parameters(to, copy_of(from.p), copy_of(from.q), copy_of(from.g));
}

}  // namespace

int EVP_PKEY_save_parameters(EVP_PKEY* record, int mode) {
  if (!has_own_parameters(record)) return 0;
  // A mode of 0 is stored as well, though the return value then equals that of a refusal.
  record->save_parameters = mode;
  return mode;
}

int EVP_PKEY_missing_parameters(const EVP_PKEY* record) {
  if (!has_own_parameters(record)) return 0;
  if (const ECGOST* key = key_in<ECGOST>(record)) return !key->curve()->has_values();
  return !subgroup_key_in(record).has_parameters();
}

int EVP_PKEY_copy_parameters(EVP_PKEY* to, const EVP_PKEY* from) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_copy_parameters};
  if (to == nullptr || from == nullptr) return fail(Reason::null_parameter);
  if (to->type != from->type) return fail(EvpReason::different_key_types);
  // The checks all precede the first change, so a failure leaves `to` as it was.
  if (EVP_PKEY_missing_parameters(from)) return fail(EvpReason::missing_parameters);

  if (to->type == Nid::dsa) copy_parameters(*key_in<DSA>(to), subgroup_key_in(from));
  if (to->type == Nid::r3410) copy_parameters(*key_in<GOSTS>(to), *key_in<GOSTS>(from));
  if (to->type == Nid::ecr3410) copy_parameters(*key_in<ECGOST>(to), *key_in<ECGOST>(from));
  return 1;
}

int EVP_PKEY_cmp_parameters(const EVP_PKEY* a, const EVP_PKEY* b) {
  if (!has_own_parameters(a) || !has_own_parameters(b) || a->type != b->type) return -1;
  // Two keys that both lack parameters do not count as equal either.
  if (EVP_PKEY_missing_parameters(a) || EVP_PKEY_missing_parameters(b)) return 0;
  if (a->type == Nid::ecr3410) return ECURVE_cmp(key_in<ECGOST>(a)->curve(), key_in<ECGOST>(b)->curve()) == 0;

  const SubgroupKey first = subgroup_key_in(a);
  const SubgroupKey second = subgroup_key_in(b);
  return ::BN_cmp(first.p, second.p) == 0 && ::BN_cmp(first.q, second.q) == 0 &&
         ::BN_cmp(first.g, second.g) == 0;
}

SubgroupKey subgroup_key_in(const EVP_PKEY* record) {
  if (const DSA* key = key_in<DSA>(record)) {
    // These pointers are borrowed and go stale once the key's numbers are replaced.
    return {::DSA_get0_p(key), ::DSA_get0_q(key), ::DSA_get0_g(key), ::DSA_get0_pub_key(key)};
  }
  if (const GOSTS* key = key_in<GOSTS>(record)) {
    return {key->p.get(), key->q.get(), key->a.get(), key->y.get()};
  }
  return {};
}

void set_dsa_parameters(DSA& key, Owned<BIGNUM> p, Owned<BIGNUM> q, Owned<BIGNUM> g) {
  // libcrypto would go on using the Montgomery form that it has kept of the old p.
  if (::DSA_get0_p(&key) != nullptr) ::DSA_clear_flags(&key, DSA_FLAG_CACHE_MONT_P);
  ::DSA_set0_pqg(&key, p.release(), q.release(), g.release());
}

}  // namespace tarnwell
