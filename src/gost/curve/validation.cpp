/*
 * Decides whether a curve's parameters and a public key meet the conditions for use, and derives a
 * pair of coefficients from the invariant J. The curve check runs a chain of predicates that stops
 * at the first failure; two of them also fill in the curve's m and J, so it needs a curve that it
 * may change. Points are tested through the curve's engine where that accepts them, and through
 * big numbers otherwise.
 */
#include "gost/curve/validation.h"

#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"
#include "gost/curve/arithmetic.h"
#include "gost/curve/modular.h"

namespace tarnwell {
namespace {

constexpr int min_field_bits = 256;
// The value that the formula for J takes when b is 0, as the fraction is then 4a^3 / 4a^3 = 1.
constexpr BN_ULONG j_of_zero_b = 1728;

// The degrees of the extension fields into which the group must not embed.
constexpr int max_bits_for_low_degree = 500;
constexpr int low_degree = 31;
constexpr int high_degree = 131;

// Zero is refused too, so a key with x = 0 or y = 0 fails even where such a point is on the curve.
bool is_valid_coordinate(const BIGNUM* coordinate, const ECURVE& curve) {
  return !::BN_is_zero(coordinate) && is_below(coordinate, curve.p());
}

// Since q is prime, q times the point is infinity only for a point of order q or for infinity
// itself, so callers rule out infinity first. The multiplication works on a copy because it
// overwrites its operand.
bool is_in_subgroup(const ECPOINT& point) {
  const ECURVE& curve = *point.curve();
  if (const std::optional<FixedPoint> fixed = point.for_engine()) {
    return curve.engine()->in_subgroup_public(*fixed);
  }
  ECPOINT product{point};
  return ECPOINT_mul(&product, curve.q()) && ECPOINT_is_infinity(&product);
}

bool is_odd_prime(const BIGNUM* number) {
  const LibcryptoErrorScope scope;
  // The primality test can also return -1 for an error, so the result is compared with 1. The test
  // for oddness excludes 2, a prime that the formulas cannot use.
  return ::BN_is_odd(number) && ::BN_check_prime(number, nullptr, nullptr) == 1;
}

bool is_ordinary_j(const BIGNUM* j) { return !::BN_is_zero(j) && !::BN_is_word(j, j_of_zero_b); }

bool has_sound_primes(const ECURVE& curve) {
  return ::BN_num_bits(curve.p()) >= min_field_bits && is_odd_prime(curve.p()) && is_odd_prime(curve.q());
}

bool has_sound_generator(const ECURVE& curve) {
  const ECPOINT* generator = curve.generator();
  return !ECPOINT_is_infinity(generator) && ECPOINT_lies_on_curve(generator) && is_in_subgroup(*generator);
}

/// The condition of Menezes, Okamoto and Vanstone: no small power of p is 1 modulo q.
bool resists_embedding(const ECURVE& curve) {
  // A q of exactly 500 bits still gets the lower limit of 31.
  const int max_degree = ::BN_num_bits(curve.q()) > max_bits_for_low_degree ? high_degree : low_degree;
  const Modulo mod_q{curve.q()};
  Owned<BIGNUM> power = new_number(1);
  for (int degree = 1; degree <= max_degree; ++degree) {
    // Holds p^degree modulo q. With p = 13 and q = 7 it is 6, then 36 = 1, so such a curve fails
    // at degree 2.
    power = mod_q.product(power.get(), curve.p());
    if (::BN_is_one(power.get())) return false;
  }
  return true;
}

/// m must be cofactor * q, and must not be p, which would make discrete logarithms easy.
bool settle_point_count(ECURVE& curve) {
  if (curve.m() == nullptr) return true;
  // Without a cofactor there is nothing to compare m with, so only 0, which stands for a count not
  // given, is accepted.
  if (!curve.has_cofactor()) return ::BN_is_zero(curve.m());

  const Owned<BIGNUM> count = new_number();
  completed(::BN_mul(count.get(), curve.cofactor(), curve.q(), new_number_context().get()));
  // A count not given is filled in: cofactor 4 and q = 7 make m = 28. The curve keeps this value
  // even if a later condition fails.
  if (::BN_is_zero(curve.m())) curve.set_m(copy_of(count.get()));
  return ::BN_cmp(curve.m(), count.get()) == 0 && ::BN_cmp(curve.m(), curve.p()) != 0;
}

bool has_reduced_values(const ECURVE& curve) {
  // `affine` hands back affine coordinates unreduced, which lets the bounds below catch one that
  // is p or more.
  const std::optional<Coordinates> base = curve.generator()->affine();
  return base && is_below(curve.a(), curve.p()) && is_below(curve.b(), curve.p()) &&
         is_below(base->X.get(), curve.p()) && is_below(base->Y.get(), curve.p());
}

/// J = 1728 * 4a^3 / (4a^3 + 27b^2), whose denominator is 0 on a singular curve.
bool settle_invariant(ECURVE& curve) {
  const Modulo mod_p{curve.p()};
  const Owned<BIGNUM> a_term = mod_p.multiple(4, mod_p.power(curve.a(), new_number(3).get()).get());
  const Owned<BIGNUM> b_term = mod_p.multiple(27, mod_p.square(curve.b()).get());
  const Owned<BIGNUM> inverse = mod_p.inverse(mod_p.sum(a_term.get(), b_term.get()).get());
  // Comes before the test for J so that a singular curve is refused even when the curve keeps no
  // invariant.
  if (!inverse) return false;
  if (curve.J() == nullptr) return true;

  // Replaces whatever J held. Modulo 13, a = b = 1 give the terms 4 and 1, the inverse of 5 is 8,
  // and J = 12 * 4 * 8 = 7.
  curve.set_J(mod_p.multiple(j_of_zero_b, mod_p.product(a_term.get(), inverse.get()).get()));
  return is_ordinary_j(curve.J());
}

}  // namespace

int ECPOINT_lies_on_curve(const ECPOINT* point) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_lies};
  if (point == nullptr || !point->curve()->has_values()) return fail(Lib::ecgost);
  // The engine takes only finite points of the curve, so its consent makes the equation below
  // unnecessary.
  if (point->for_engine()) return 1;

  const std::optional<Coordinates> affine = point->affine();
  if (!affine || !point->curve()->is_satisfied_by(*affine)) return fail(Lib::ecgost);
  return 1;
}

int ECURVE_is_pubkey_valid(const ECPOINT* point, int full) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_is_pubkey_valid};
  if (point == nullptr) return fail(Lib::ecgost);

  // The conversion to affine form is done on a copy, as the caller's point is const. The range
  // checks need that form, and the costlier subgroup check comes last and only with `full`.
  ECPOINT copy{*point};
  const ECURVE& curve = *point->curve();
  const bool valid = !ECPOINT_is_infinity(&copy) && ECPOINT_to_affine(&copy) &&
                     is_valid_coordinate(copy.X(), curve) && is_valid_coordinate(copy.Y(), curve) &&
                     ECPOINT_lies_on_curve(&copy) && (!full || is_in_subgroup(copy));
  if (!valid) return fail(Reason::internal_error, Lib::ecgost);
  return 1;
}

int ECURVE_get_coefficients(const ECURVE* curve, BIGNUM* a, BIGNUM* b) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECURVE_get_coefficients};
  if (curve == nullptr || a == nullptr || b == nullptr) return fail(Lib::ecgost);
  if (!curve->has_values() || curve->J() == nullptr) return fail(Lib::ecgost);

  // k = J / (1728 - J), a = 3k, b = 2k.
  const Modulo mod_p{curve->p()};
  const Owned<BIGNUM> j = mod_p.reduced(curve->J());
  const Owned<BIGNUM> inverse = mod_p.inverse(mod_p.difference(new_number(j_of_zero_b).get(), j.get()).get());
  // J = 1728 has no inverse here, and J = 0 would make both coefficients 0. On failure `a` and `b`
  // are not written.
  if (!is_ordinary_j(j.get()) || !inverse) return fail(Lib::ecgost);
  // The results have the curve's J but need not be its own coefficients. Modulo 13, J = 7 gives k
  // = 7 / 5 = 4, so a = 12 and b = 8, though a = b = 1 has that J too.
  const Owned<BIGNUM> k = mod_p.product(j.get(), inverse.get());
  allocated(::BN_copy(a, mod_p.multiple(3, k.get()).get()));
  allocated(::BN_copy(b, mod_p.multiple(2, k.get()).get()));
  return 1;
}

int ECURVE_gost_is_valid(ECURVE* curve) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECURVE_gost_is_valid};
  if (curve == nullptr) return fail(Lib::ecgost);

  // The order matters: later steps divide by p and q and rely on both being prime.
  if (has_sound_primes(*curve) && has_sound_generator(*curve) && resists_embedding(*curve) &&
      settle_point_count(*curve) && has_reduced_values(*curve) && settle_invariant(*curve)) {
    return 1;
  }
  Failure{Lib::ecgost, EcgostFunction::curve_condition}(Reason::internal_error);
  return fail(Lib::ecgost);
}

}  // namespace tarnwell
