// The group law on libcrypto's big numbers: for any curve, in a time that depends on the values.
#pragma once

#include "ossl/number.h"

namespace tarnwell {

/// The point (X / Z^2, Y / Z^3), or the point at infinity when Z is 0.
struct Coordinates {
  Owned<BIGNUM> X = new_number();
  Owned<BIGNUM> Y = new_number();
  Owned<BIGNUM> Z = new_number();

  Coordinates copy() const { return {copy_of(X.get()), copy_of(Y.get()), copy_of(Z.get())}; }
};

/// Works on coordinates in Montgomery form. It holds scratch space, so it serves one thread.
class JacobianGroup {
 public:
  /// For y^2 = x^3 + ax + b over GF(p). `p` must be odd, above 3, and outlive this object.
  JacobianGroup(const BIGNUM* p, const BIGNUM* a);

  Coordinates to_montgomery(const Coordinates& point) const;
  Coordinates from_montgomery(const Coordinates& point) const;

  Coordinates negative(const Coordinates& point) const;
  void double_point(Coordinates& point);

  /// `sum` becomes `sum + addend`, whether they are equal, opposite, at infinity or the same object.
  void add(Coordinates& sum, const Coordinates& addend);

 private:
  Owned<BIGNUM> to_montgomery(const BIGNUM* number) const;
  Owned<BIGNUM> from_montgomery(const BIGNUM* number) const;
  bool is_one(const BIGNUM* number) const { return ::BN_cmp(number, one_.get()) == 0; }

  // The field's operations; the result may be an operand.
  void mul(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const;
  void add(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const;
  void sub(BIGNUM* result, const BIGNUM* a, const BIGNUM* b) const;
  void shift(BIGNUM* result, const BIGNUM* a, int bits) const;

  void tangent_slope(BIGNUM* m, const Coordinates& point);
  void scale(BIGNUM* x, BIGNUM* y, const Coordinates& point, const BIGNUM* z) const;

  const BIGNUM* p_;
  Owned<BN_CTX> context_ = new_number_context();
  Owned<BN_MONT_CTX> montgomery_{allocated(::BN_MONT_CTX_new())};
  Owned<BIGNUM> one_;
  Owned<BIGNUM> a_;
  bool a_is_minus_3_;
  Owned<BIGNUM> scratch_[4] = {new_number(), new_number(), new_number(), new_number()};
};

}  // namespace tarnwell
