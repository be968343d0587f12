/*
 * Keeps a point's coordinates, their form and its table of multiples in step, and offers this to
 * callers as functions that report errors. New values pass through `assign`, which drops the
 * table, while `convert` changes only the form and so keeps it. `affine` is the common route to
 * comparison, to the x coordinate and to the engine. Changing a point needs sole use of it; the
 * table alone may be set through a const point, under the lock.
 */
#include "gost/curve/point.h"

#include "frame/base/lock.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"
#include "gost/curve/curve.h"
#include "gost/curve/modular.h"

namespace tarnwell {
namespace {

using enum CoordinateType;

/// (0, 0) lies on a curve whose b is zero, so there it cannot stand for infinity.
BN_ULONG y_of_infinity(const ECURVE& curve) { return ::BN_is_zero(curve.b()) ? 1 : 0; }

// With b = 0 the point (0, 1) is off the curve, since 1 is not 0, so it is free to mean infinity
// there.
Coordinates infinity(CoordinateType type, const ECURVE& curve) {
  if (type == projective) return {new_number(1), new_number(1), new_number()};
  return {new_number(), new_number(y_of_infinity(curve)), new_number()};
}

using MontgomeryConversion = int(BIGNUM*, const BIGNUM*, BN_MONT_CTX*, BN_CTX*);

// All three numbers are converted into a separate result first, so a failure halfway leaves the
// point unchanged.
int convert_each(MontgomeryConversion* conversion, ECPOINT* point, BN_MONT_CTX* mont, BN_CTX* ctx) {
  if (point == nullptr || mont == nullptr || ctx == nullptr) return 0;

  const LibcryptoErrorScope scope;
  Coordinates result;
  if (!conversion(result.X.get(), point->X(), mont, ctx) ||
      !conversion(result.Y.get(), point->Y(), mont, ctx) ||
      !conversion(result.Z.get(), point->Z(), mont, ctx)) {
    return 0;
  }
  point->assign(point->type(), std::move(result));
  return 1;
}

}  // namespace

ECPOINT::ECPOINT(ECURVE& curve) : curve_{&curve}, type_{curve.type()} {}

// The table is read through `table()` because another thread may be offering one to `other` at
// this moment. The coordinates need no lock, as they do not change while a point is const.
ECPOINT::ECPOINT(const ECPOINT& other)
    : curve_{other.curve_},
      type_{other.type_},
      coordinates_{other.coordinates_.copy()},
      table_{other.table()} {}

void ECPOINT::assign(const ECPOINT& other) {
  // The same coordinates have other multiples on another curve.
  const bool same_curve = curve_ == other.curve_ || curve_->has_equation_of(*other.curve_);
  // Fetched before the other `assign` runs, since that clears `table_`; when a point is assigned
  // to itself, the table would otherwise be lost.
  Shared<ECPOINT_FBW> table = same_curve ? other.table() : nullptr;
  assign(other.type_, other.coordinates_.copy());
  table_ = std::move(table);
}

void ECPOINT::assign(CoordinateType type, Coordinates coordinates) {
  type_ = type;
  coordinates_ = std::move(coordinates);
  table_ = nullptr;
}

// What counts as infinity depends on the point's own curve. For a projective point, (0, 0) becomes
// (1, 1, 0) if b is not zero; if b is zero, it is a finite point and becomes (0, 0, 1).
void ECPOINT::assign_affine(Owned<BIGNUM> x, Owned<BIGNUM> y) {
  const bool at_infinity = ::BN_is_zero(x.get()) && ::BN_is_word(y.get(), y_of_infinity(*curve_));
  assign(type_,
         at_infinity ? infinity(type_, *curve_) : Coordinates{std::move(x), std::move(y), new_number(1)});
}

void ECPOINT::assign_affine(const FixedPoint& point) {
  assign_affine(number_from_le(point.x), number_from_le(point.y));
}

// The multiples in the table were computed on the old curve, so they cannot come along.
void ECPOINT::rebind(ECURVE& curve) {
  curve_ = &curve;
  table_ = nullptr;
}

Coordinates ECPOINT::projective() const {
  if (type_ == CoordinateType::projective) return coordinates_.copy();
  if (ECPOINT_is_infinity(this)) return infinity(CoordinateType::projective, *curve_);
  return {copy_of(X()), copy_of(Y()), new_number(1)};
}

std::optional<Coordinates> ECPOINT::affine() const {
  // Coordinates that were read are not reduced on the way, so that validation sees one that is too large.
  if (type_ == CoordinateType::affine || ::BN_is_one(Z())) return coordinates_.copy();
  if (::BN_is_zero(Z())) return infinity(CoordinateType::affine, *curve_);
  if (!curve_->has_values()) return std::nullopt;

  const Modulo mod_p{curve_->p()};
  // x = X / Z^2 and y = Y / Z^3 with a single inversion. Modulo 7, (5, 3, 2) has the inverse 4,
  // its square 2 and its cube 1, which gives (3, 3).
  const Owned<BIGNUM> inverse = mod_p.inverse(Z());
  if (!inverse) return std::nullopt;
  const Owned<BIGNUM> squared = mod_p.square(inverse.get());
  const Owned<BIGNUM> cubed = mod_p.product(squared.get(), inverse.get());
  return Coordinates{mod_p.product(X(), squared.get()), mod_p.product(Y(), cubed.get()), new_number(1)};
}

bool ECPOINT::convert(CoordinateType type) {
  if (type == type_) return true;
  std::optional<Coordinates> converted = type == CoordinateType::affine ? affine() : projective();
  if (!converted) return false;
  // Written directly and not through `assign`, which would drop a table that is still right. A
  // failed conversion has returned by now, with the point as it was.
  type_ = type;
  coordinates_ = std::move(*converted);
  return true;
}

std::optional<FixedPoint> ECPOINT::for_engine() const {
  const CurveEngine* engine = curve_->engine();
  // Without an engine the inversion in `affine` is skipped.
  const std::optional<Coordinates> coordinates = engine == nullptr ? std::nullopt : affine();
  if (!coordinates) return std::nullopt;

  const auto x = fixed_number_of(coordinates->X.get(), curve_->field_size());
  const auto y = fixed_number_of(coordinates->Y.get(), curve_->field_size());
  if (!x || !y || !engine->contains({*x, *y})) return std::nullopt;
  return FixedPoint{*x, *y};
}

Shared<ECPOINT_FBW> ECPOINT::table() const {
  const GlobalLock lock{Lock::ecgost};
  return table_;
}

// The first table offered stays and a later one is discarded, so threads that built one at the
// same time agree on the result. Test and store share one lock for this reason.
void ECPOINT::offer_table(Shared<ECPOINT_FBW> table) const {
  const GlobalLock lock{Lock::ecgost};
  if (!table_) table_ = std::move(table);
}

std::optional<SecretNumber> fixed_number_of(const BIGNUM* number, int size) {
  SecretNumber fixed{FixedNumber{}};
  // The sign is tested apart because the conversion to bytes ignores it. A shorter number is
  // padded with zeros up to `size`; with a size of 32, 2^256 needs 33 bytes and is refused.
  if (::BN_is_negative(number) || ::BN_bn2lebinpad(number, fixed.data(), size) < 0) return std::nullopt;
  return fixed;
}

ECPOINT* ECPOINT_new(ECURVE* curve) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_new};
  if (curve == nullptr) return fail(Lib::ecgost);
  return new ECPOINT{*curve};
}

void ECPOINT_free(ECPOINT* point) { delete point; }

ECPOINT* ECPOINT_dup(const ECPOINT* point) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_dup};
  if (point == nullptr) return fail(Lib::ecgost);
  return new ECPOINT{*point};
}

int ECPOINT_copy(ECPOINT* destination, const ECPOINT* source) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_copy};
  if (destination == nullptr || source == nullptr) return fail(Lib::ecgost);
  destination->assign(*source);
  return 1;
}

int ECPOINT_is_infinity(const ECPOINT* point) {
  if (point == nullptr) return 0;
  if (point->type() == projective) return ::BN_is_zero(point->Z());
  return ::BN_is_zero(point->X()) && ::BN_is_word(point->Y(), y_of_infinity(*point->curve()));
}

int ECPOINT_set_infinity(ECPOINT* point) {
  if (point == nullptr) return 0;
  point->assign(point->type(), infinity(point->type(), *point->curve()));
  return 1;
}

int ECPOINT_to_projective(ECPOINT* point) { return point != nullptr && point->convert(projective); }

int ECPOINT_to_affine(ECPOINT* point) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_to_affine};
  if (point == nullptr) return 0;
  // Success does not prove that the point is affine: without curve values a projective point stays
  // projective and the answer is still 1.
  if (point->curve()->has_values() && !point->convert(affine)) return fail(Lib::ecgost);
  return 1;
}

int ECPOINT_normalize(ECPOINT* point) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_normalize};
  if (point == nullptr) return fail(Lib::ecgost);
  if (point->type() == affine) return 1;
  // Going to affine form and back leaves Z = 1 for a finite point, while infinity returns as (1,
  // 1, 0).
  if (!ECPOINT_to_affine(point)) return fail(Lib::ecgost);
  return ECPOINT_to_projective(point);
}

BIGNUM* ECPOINT_get_x(BIGNUM* out, const ECPOINT* point) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_get_x};
  if (point == nullptr || (point->type() == projective && ECPOINT_is_infinity(point))) {
    return fail(Lib::ecgost);
  }

  std::optional<Coordinates> coordinates = point->affine();
  if (!coordinates) return fail(Lib::ecgost);
  return out == nullptr ? coordinates->X.release() : allocated(::BN_copy(out, coordinates->X.get()));
}

// Projective points with different Z compare equal when they are the same point, as both are
// divided out first. Coordinates already affine are not reduced, so x and x + p differ. The -1
// gives no order.
int ECPOINT_cmp(const ECPOINT* a, const ECPOINT* b) {
  if (a == nullptr || b == nullptr) return -1;
  const std::optional<Coordinates> first = a->affine();
  const std::optional<Coordinates> second = b->affine();
  if (!first || !second) return -1;
  return ::BN_cmp(first->X.get(), second->X.get()) == 0 && ::BN_cmp(first->Y.get(), second->Y.get()) == 0
             ? 0
             : -1;
}

int ECPOINT_derive(ECPOINT* point, const ECURVE* curve, int ybit) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_derive};
  if (point == nullptr || curve == nullptr || !curve->has_values()) return fail(Lib::ecgost);

  Owned<BIGNUM> y = new_number();
  // The root goes to a number of its own, so the point is unchanged when X has no y. If y^2 is 10
  // modulo 13, the roots are 6 and 7, and a `ybit` of 1 picks 7.
  if (!BN_mod_sqrt_odd(y.get(), curve->y_squared_at(point->X()).get(), curve->p(), ybit)) {
    return fail(Lib::ecgost);
  }
  point->assign(point->type(), {copy_of(point->X()), std::move(y), new_number(1)});
  return 1;
}

// Z is converted as well, so a Z of 1 becomes the Montgomery form of 1, which the test for 1 in
// `affine` would not recognize.
int ECPOINT_to_montgomery(ECPOINT* point, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return convert_each(::BN_to_montgomery, point, mont, ctx);
}

int ECPOINT_from_montgomery(ECPOINT* point, BN_MONT_CTX* mont, BN_CTX* ctx) {
  return convert_each(::BN_from_montgomery, point, mont, ctx);
}

}  // namespace tarnwell
