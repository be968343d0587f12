/*
 * Decides whether a public key is sound and whether two records hold the same one. The validity
 * calls pick a test by key type: a subgroup key goes through `is_in_range` and, for the full
 * check, the power test of `elgamal_is_pubkey_valid`, while an elliptic key's point goes to the
 * curve code. `is_key_pair` builds on `EVP_PKEY_cmp`, which looks at public values alone, and adds
 * `have_the_same_domain`; it turns a silent "no" from either into one error entry.
 */
#include "gost/key/validation.h"

#include "frame/error/codes/evp.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "gost/curve/modular.h"
#include "gost/curve/validation.h"
#include "gost/key/parameters.h"
#include "gost/r3410/power.h"

namespace tarnwell {
namespace {

constexpr Failure fail_validation{Lib::evp, EvpFunction::EVP_PKEY_is_pubkey_valid};

/// Anybody can sign for y = 1, and with q = 0 every y would seem to have the right order.
bool is_in_range(const SubgroupKey& key) {
  // The order matters: `y` is tested for null and the group for use before `BN_cmp` reads them. A
  // `y` of p - 1 passes here although its order is 2; for an odd q the full check refuses it.
  return key.y != nullptr && is_usable_group(key.p, key.q) && ::BN_cmp(key.y, ::BN_value_one()) > 0 &&
         ::BN_cmp(key.y, key.p) < 0;
}

bool is_valid(const SubgroupKey& key, bool full) {
  if (!is_in_range(key)) return fail_validation(Reason::internal_error);
  return !full || elgamal_is_pubkey_valid(key.y, key.q, key.p);
}

bool is_valid(const EVP_PKEY* record, bool full) {
  if (record == nullptr || record->type == Nid::undef) return fail_validation(Reason::internal_error);
  if (record->type == Nid::rsa_encryption) return true;
  if (record->type == Nid::dsa || is_held_in<GOSTS>(record->type)) {
    return is_valid(subgroup_key_in(record), full);
  }

  // Reached by the types not handled above. Those that hold no elliptic key come back null and are
  // reported as a wrong type.
  const ECGOST* key = key_in<ECGOST>(record);
  if (key == nullptr) return fail_validation(EvpReason::wrong_public_key_type);
  if (key->Q() == nullptr) return fail_validation(Reason::internal_error);
  return ECURVE_is_pubkey_valid(key->Q(), full);
}

// Two missing values do not count as equal, so records without a public value never match, not
// even each other.
bool present_and_equal(const BIGNUM* a, const BIGNUM* b) {
  return a != nullptr && b != nullptr && ::BN_cmp(a, b) == 0;
}

template <class Key>
bool name_the_same_sets(const Key& a, const Key& b) {
  return a.param_nid == b.param_nid && a.hash_param_nid == b.hash_param_nid;
}

/// For two records of one type.
bool have_the_same_domain(const EVP_PKEY* a, const EVP_PKEY* b) {
  // The pointers are used without a null test: in `is_key_pair`, `EVP_PKEY_cmp` runs first and
  // gives 0 unless both public values are present.
  if (a->type == Nid::gost3410_94) return name_the_same_sets(*key_in<GOSTS>(a), *key_in<GOSTS>(b));
  if (!is_held_in<ECGOST>(a->type)) return true;

  const ECGOST& first = *key_in<ECGOST>(a);
  const ECGOST& second = *key_in<ECGOST>(b);
  return ECURVE_cmp(first.curve(), second.curve()) == 0 &&
         (a->type == Nid::ecr3410 || name_the_same_sets(first, second));
}

}  // namespace

int EVP_PKEY_is_pubkey_valid(const EVP_PKEY* record, int full) {
  if (!is_valid(record, full != 0)) return fail_validation(Lib::evp);
  return 1;
}

int elgamal_is_pubkey_valid(const BIGNUM* y, const BIGNUM* q, const BIGNUM* p) {
  if (y == nullptr || !is_usable_group(p, q)) return fail_validation(Reason::internal_error);
  // The result is 1 just when the order of y divides q. Modulo 23 with q = 11, y = 2 gives 2048
  // mod 23 = 1 and passes, while y = 5 gives 22 and fails.
  return ::BN_is_one(Modulo{p}.power(y, q).get());
}

int X942_pubkey_validation(const EVP_PKEY* record) {
  if (record == nullptr || (record->type != Nid::dsa && record->type != Nid::r3410)) return 0;
  const SubgroupKey key = subgroup_key_in(record);
  // `is_in_range` goes first because it has already ruled out the null `y` and unusable group for
  // which the second call would leave an entry.
  return is_in_range(key) && elgamal_is_pubkey_valid(key.y, key.q, key.p);
}

int EVP_PKEY_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  if (a == nullptr || b == nullptr || a->type != b->type) return 0;
  if (const RSA* first = key_in<RSA>(a)) {
    const RSA* second = key_in<RSA>(b);
    return present_and_equal(::RSA_get0_n(first), ::RSA_get0_n(second)) &&
           present_and_equal(::RSA_get0_e(first), ::RSA_get0_e(second));
  }
  if (const ECGOST* first = key_in<ECGOST>(a)) {
    const ECGOST* second = key_in<ECGOST>(b);
    return first->Q() != nullptr && second->Q() != nullptr && ECPOINT_cmp(first->Q(), second->Q()) == 0;
  }
  return present_and_equal(subgroup_key_in(a).y, subgroup_key_in(b).y);
}

bool is_key_pair(const EVP_PKEY* public_key, const EVP_PKEY* private_key) {
  const Failure fail{Lib::x509, X509Function::X509_check_private_key};
  if (public_key == nullptr || private_key == nullptr) return fail(Reason::null_parameter);
  // Types are compared before they are judged, so a Diffie-Hellman key against an RSA key is a
  // type mismatch.
  if (public_key->type != private_key->type) return fail(X509Reason::key_type_mismatch);
  if (public_key->type == Nid::dh_key_agreement) return fail(X509Reason::cannot_check_dh_key);
  if (public_key->type == Nid::undef) return fail(X509Reason::unknown_key_type);

  if (!EVP_PKEY_cmp(public_key, private_key) || !have_the_same_domain(public_key, private_key)) {
    return fail(X509Reason::key_values_mismatch);
  }
  return true;
}

}  // namespace tarnwell
