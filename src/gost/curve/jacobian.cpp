#include "gost/curve/jacobian.h"

namespace tarnwell {

JacobianGroup::JacobianGroup(const BIGNUM* p, const BIGNUM* a) : p_{p} {
  completed(::BN_MONT_CTX_set(montgomery_.get(), p, context_.get()));
  one_ = to_montgomery(::BN_value_one());
  a_ = to_montgomery(a);

  const Owned<BIGNUM> a_plus_3 = to_montgomery(new_number(3).get());
  add(a_plus_3.get(), a_plus_3.get(), a_.get());
  a_is_minus_3_ = ::BN_is_zero(a_plus_3.get());
}

Owned<BIGNUM> JacobianGroup::to_montgomery(const BIGNUM* number) const {
  Owned<BIGNUM> result = new_number();
  completed(::BN_nnmod(result.get(), number, p_, context_.get()));
  completed(::BN_to_montgomery(result.get(), result.get(), montgomery_.get(), context_.get()));
  return result;
}

Owned<BIGNUM> JacobianGroup::from_montgomery(const BIGNUM* number) const {
  Owned<BIGNUM> result = new_number();
  completed(::BN_from_montgomery(result.get(), number, montgomery_.get(), context_.get()));
  return result;
}

Coordinates JacobianGroup::to_montgomery(const Coordinates& point) const {
  return {to_montgomery(point.X.get()), to_montgomery(point.Y.get()), to_montgomery(point.Z.get())};
}

Coordinates JacobianGroup::from_montgomery(const Coordinates& point) const {
  return {from_montgomery(point.X.get()), from_montgomery(point.Y.get()), from_montgomery(point.Z.get())};
}

void JacobianGroup::mul(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const {
  completed(::BN_mod_mul_montgomery(result, a, b, montgomery_.get(), context_.get()));
}

void JacobianGroup::add(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const {
  completed(::BN_mod_add_quick(result, a, b, p_));
}

void JacobianGroup::sub(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const {
  completed(::BN_mod_sub_quick(result, a, b, p_));
}

void JacobianGroup::shift(BIGNUM* result, const BIGNUM* a, int bits) const {
  completed(::BN_mod_lshift_quick(result, a, bits, p_));
}

Coordinates JacobianGroup::negative(const Coordinates& point) const {
  Coordinates result = point.copy();
  sub(result.Y.get(), new_number().get(), point.Y.get());
  return result;
}

/// M = 3X^2 + aZ^4, which is 3(X - Z^2)(X + Z^2) when a = -3.
void JacobianGroup::tangent_slope(BIGNUM* m, const Coordinates& point) {
  const BIGNUM* x = point.X.get();
  BIGNUM *t = scratch_[2].get(), *zz = scratch_[3].get();

  mul(zz, point.Z.get(), point.Z.get());
  if (a_is_minus_3_) {
    sub(t, x, zz);
    add(m, x, zz);
    mul(m, m, t);
  } else {
    mul(m, x, x);
  }
  shift(t, m, 1);
  add(m, m, t);
  if (a_is_minus_3_) return;

  mul(t, zz, zz);
  mul(t, t, a_.get());
  add(m, m, t);
}

// IEEE 1363, A.10.4. Z becomes 0 by itself for infinity and for a point of order 2.
void JacobianGroup::double_point(Coordinates& point) {
  BIGNUM *x = point.X.get(), *y = point.Y.get(), *z = point.Z.get();
  BIGNUM *m = scratch_[0].get(), *s = scratch_[1].get();

  tangent_slope(m, point);
  mul(z, y, z);  // Z' = 2YZ
  shift(z, z, 1);
  mul(y, y, y);  // S = 4XY^2
  mul(s, x, y);
  shift(s, s, 2);
  mul(x, m, m);  // X' = M^2 - 2S
  sub(x, x, s);
  sub(x, x, s);
  mul(y, y, y);  // Y' = M(S - X') - 8Y^4
  shift(y, y, 3);
  sub(s, s, x);
  mul(s, s, m);
  sub(y, s, y);
}

/// (x, y) = (X z^2, Y z^3).
void JacobianGroup::scale(BIGNUM* x, BIGNUM* y, const Coordinates& point, const BIGNUM* z) const {
  if (is_one(z)) {
    allocated(::BN_copy(x, point.X.get()));
    allocated(::BN_copy(y, point.Y.get()));
    return;
  }
  mul(y, z, z);
  mul(x, y, point.X.get());
  mul(y, y, z);
  mul(y, y, point.Y.get());
}

// Cohen, Miyaji and Ono, "Efficient elliptic curve exponentiation using mixed coordinates", 2.3. Z becomes 0
// by itself for opposite points.
void JacobianGroup::add(Coordinates& sum, const Coordinates& addend) {
  BIGNUM *x = sum.X.get(), *y = sum.Y.get(), *z = sum.Z.get();
  BIGNUM *u = scratch_[0].get(), *s = scratch_[1].get(), *h = scratch_[2].get(), *r = scratch_[3].get();
  if (::BN_is_zero(addend.Z.get())) return;
  if (::BN_is_zero(z)) {
    sum = addend.copy();
    return;
  }

  scale(u, s, sum, addend.Z.get());
  scale(h, r, addend, z);
  sub(h, h, u);
  sub(r, r, s);
  if (::BN_is_zero(h) && ::BN_is_zero(r)) return double_point(sum);

  mul(z, z, addend.Z.get());  // Z' = Z1 Z2 H
  mul(z, z, h);
  mul(y, h, h);  // From here on u is UH^2 and h is H^3.
  mul(u, u, y);
  mul(h, h, y);
  mul(x, r, r);  // X' = r^2 - H^3 - 2UH^2
  sub(x, x, h);
  sub(x, x, u);
  sub(x, x, u);
  sub(y, u, x);  // Y' = r(UH^2 - X') - SH^3
  mul(y, y, r);
  mul(s, s, h);
  sub(y, y, s);
}

}  // namespace tarnwell
