/*
 * Does the arithmetic modulo q and the point multiplications behind signatures and agreement. Each
 * Group chooses its path once, at construction: the curve's engine with fixed-width numbers, or
 * libcrypto numbers with the curve's method. Scalars and coordinates cross between the two forms
 * as big-endian strings of constant length, so callers see the same format either way. The free
 * functions at the end build key pairs on top, masking d and publishing Q.
 */
#include "gost/ecgost/group.h"

#include <algorithm>

#include "gost/curve/arithmetic.h"
#include "gost/curve/modular.h"
#include "gost/signature/draw.h"

namespace tarnwell {
namespace {

// Turns big-endian bytes into the engine's little-endian order: 01 02 is stored as 02 01, with
// zeros above. The input must not be longer than a FixedNumber.
SecretNumber fixed(ByteView big_endian) {
  SecretNumber number{FixedNumber{}};
  std::ranges::reverse_copy(big_endian, number.begin());
  return number;
}

Owned<BIGNUM> big(ByteView big_endian) { return number_from_be(big_endian); }

// Takes the lowest bytes, most significant first: 02 01 00 00 with a size of 2 gives 01 02.
// Anything above that size is dropped, so the number must fit.
SecretBytes big_endian(const FixedNumber& number, int size) { return {number.rend() - size, number.rend()}; }

/// The number must fit.
SecretBytes big_endian(const BIGNUM* number, int size) {
  SecretBytes bytes(size);
  if (size > 0) ::BN_bn2binpad(number, bytes.data(), size);
  return bytes;
}

/// A copy to be multiplied, which on a curve of affine type only a table can do.
ECPOINT operand(const ECPOINT& point) {
  ECPOINT copy{point};
  if (point.curve()->type() == CoordinateType::affine) ECPOINT_FBW_init(&copy);
  return copy;
}

}  // namespace

bool is_zero(const Scalar& k) { return declassified(equal_in_constant_time(k, Bytes(k.size()))); }

// A curve with another method never uses the engine, even if it has one, so that its own method
// does the work.
Group::Group(const ECURVE& curve)
    : curve_{curve}, engine_{curve.method == &fbw_method ? curve.engine() : nullptr} {}

Scalar Group::reduced(ByteView number) const {
  // A number too long for the engine's fixed width goes through libcrypto even on a curve with an
  // engine.
  if (engine_ != nullptr && number.size() <= sizeof(FixedNumber)) {
    return scalar_of(engine_->reduce(fixed(number)));
  }
  return scalar_of(Modulo{curve_.q()}.reduced(big(number).get()));
}

Scalar Group::reduced(const BIGNUM* number) const {
  // Zero has no bytes in this form, so an empty string must reduce to 0.
  return reduced(big_endian(number, BN_num_bytes(number)));
}

std::optional<Scalar> Group::unmasked(const MaskedNumber* number) const {
  if (number == nullptr) return std::nullopt;
  SecretBytes clear(number->digits.size());
  if (!number->unmask_into(clear)) return std::nullopt;
  Scalar k = reduced(clear);
  // The test follows the reduction because multiples of q must go too: with q = 7, a stored 14
  // becomes 0, and 0 * P would be infinity.
  if (is_zero(k)) return std::nullopt;
  return k;
}

std::optional<Scalar> Group::draw() const {
  Scalar k(curve_.order_size());
  if (!draw_below(k, big_endian(curve_.q(), curve_.order_size()))) return std::nullopt;
  return k;
}

Scalar Group::sum(const Scalar& a, const Scalar& b) const {
  if (engine_ != nullptr) return scalar_of(engine_->add_scalars(fixed(a), fixed(b)));
  return scalar_of(Modulo{curve_.q()}.sum(big(a).get(), big(b).get()));
}

Scalar Group::product(const Scalar& a, const Scalar& b) const {
  if (engine_ != nullptr) return scalar_of(engine_->multiply_scalars(fixed(a), fixed(b)));
  return scalar_of(Modulo{curve_.q()}.product(big(a).get(), big(b).get()));
}

Scalar Group::negative(const Scalar& k) const {
  if (engine_ != nullptr) return scalar_of(engine_->negate_scalar(fixed(k)));
  return scalar_of(Modulo{curve_.q()}.difference(curve_.q(), big(k).get()));
}

std::optional<Scalar> Group::inverse(const Scalar& k) const {
  // Zero has to be caught here, since the engine's result is used without any sign of failure.
  if (is_zero(k)) return std::nullopt;
  if (engine_ != nullptr) return scalar_of(engine_->invert_scalar(fixed(k)));
  const Owned<BIGNUM> result = Modulo{curve_.q()}.inverse(big(k).get());
  if (!result) return std::nullopt;
  return scalar_of(result);
}

bool Group::contains(const ECPOINT& point) const {
  // This is the same conversion whose value multiple and combination take unchecked; without a
  // passing result here, value() would throw there.
  if (engine_ != nullptr) return point.for_engine().has_value();
  const std::optional<Coordinates> affine = point.affine();
  if (!affine || ECPOINT_is_infinity(&point)) return false;
  // The equation holds modulo p, so it cannot tell x from x + p: with p = 11, 3 and 14 would both
  // pass. The bounds leave one form of each point.
  return is_below(affine->X.get(), curve_.p()) && is_below(affine->Y.get(), curve_.p()) &&
         curve_.is_satisfied_by(*affine);
}

std::optional<AffinePoint> Group::base_multiple(const Scalar& k) const {
  if (engine_ != nullptr) return finite(engine_->multiply_base(fixed(k)));
  ECPOINT result = operand(*curve_.generator());
  if (!curve_.method->mul_fixed(&result, big(k).get())) return std::nullopt;
  return finite(result);
}

std::optional<AffinePoint> Group::multiple(const Scalar& k, const ECPOINT& point) const {
  if (engine_ != nullptr) return finite(engine_->multiply(fixed(k), point.for_engine().value()));
  // The method multiplies in place, so it works on a copy and the caller's point stays as it was.
  ECPOINT result = operand(point);
  if (!curve_.method->mul(&result, big(k).get())) return std::nullopt;
  return finite(result);
}

std::optional<AffinePoint> Group::combination(const Scalar& u, const Scalar& v, const ECPOINT& point) const {
  if (engine_ != nullptr) {
    return finite(engine_->combine_public(fixed(u), fixed(v), point.for_engine().value()));
  }
  const ECURVE_METHOD& method = *curve_.method;
  ECPOINT result = operand(*curve_.generator());
  ECPOINT addend = operand(point);
  // The sum can be infinity though both parts are finite: with q = 7 and point = 2 * P, u = 3 and
  // v = 2 give 7 * P, and finite then returns nothing.
  if (!method.mul_fixed(&result, big(u).get()) || !method.mul(&addend, big(v).get()) ||
      !method.add(&result, &addend)) {
    return std::nullopt;
  }
  return finite(result);
}

// The width is that of q, with leading zeros kept, so the length of a scalar tells nothing about
// its value.
Scalar Group::scalar_of(const FixedNumber& number) const { return big_endian(number, curve_.order_size()); }

Scalar Group::scalar_of(const Owned<BIGNUM>& number) const {
  return big_endian(number.get(), curve_.order_size());
}

std::optional<AffinePoint> Group::finite(const FixedPoint& point) const {
  if (declassified(point.is_infinity())) return std::nullopt;
  // Coordinates take the width of p, not of q, as the two lengths may differ.
  return AffinePoint{big_endian(point.x, curve_.field_size()), big_endian(point.y, curve_.field_size())};
}

std::optional<AffinePoint> Group::finite(const ECPOINT& point) const {
  const std::optional<Coordinates> affine = point.affine();
  if (!affine || ECPOINT_is_infinity(&point)) return std::nullopt;
  return AffinePoint{big_endian(affine->X.get(), curve_.field_size()),
                     big_endian(affine->Y.get(), curve_.field_size())};
}

Owned<ECPOINT> publish(const AffinePoint& point, ECURVE& curve) {
  // The marks come off before the conversion to BIGNUM, whose handling can depend on the value.
  declassify(point.x);
  declassify(point.y);
  Owned<ECPOINT> record{ECPOINT_new(&curve)};
  record->assign_affine(big(point.x), big(point.y));
  return record;
}

Owned<MaskedNumber> draw_private_value(const ECURVE& curve) {
  // A Group may only be built on a curve with values, so that is asked first. The drawn scalar is
  // masked at once, and a failed draw gives null.
  const std::optional<Scalar> d = curve.has_values() ? Group{curve}.draw() : std::nullopt;
  return Owned<MaskedNumber>{d ? new MaskedNumber{*d} : nullptr};
}

Owned<ECPOINT> public_point_of(const MaskedNumber* d, ECURVE& curve) {
  if (!curve.has_values()) return nullptr;
  const Group group{curve};
  const std::optional<Scalar> clear = group.unmasked(d);
  // A d that is null, damaged or 0 modulo q gives no scalar, so the multiplication is skipped and
  // the result is null.
  const std::optional<AffinePoint> Q = clear ? group.base_multiple(*clear) : std::nullopt;
  return Q ? publish(*Q, curve) : nullptr;
}

}  // namespace tarnwell
