// Arithmetic modulo a number, on libcrypto's big numbers. The time taken depends on the values.
#pragma once

#include "ossl/number.h"

namespace tarnwell {

/// Whether 0 <= number < bound.
inline bool is_below(const BIGNUM* number, const BIGNUM* bound) {
  return !::BN_is_negative(number) && ::BN_cmp(number, bound) < 0;
}

/// For formulas that run once, not in a loop. Operands may be any integers; results lie in 0 .. modulus - 1.
class Modulo {
 public:
  /// The modulus must be positive and outlive this object.
  explicit Modulo(const BIGNUM* modulus) : modulus_{modulus} {}

  Owned<BIGNUM> reduced(const BIGNUM* a) const;
  Owned<BIGNUM> sum(const BIGNUM* a, const BIGNUM* b) const;
  Owned<BIGNUM> difference(const BIGNUM* a, const BIGNUM* b) const;
  Owned<BIGNUM> product(const BIGNUM* a, const BIGNUM* b) const;
  Owned<BIGNUM> multiple(BN_ULONG factor, const BIGNUM* a) const;
  Owned<BIGNUM> square(const BIGNUM* a) const { return product(a, a); }
  Owned<BIGNUM> power(const BIGNUM* a, const BIGNUM* exponent) const;

  /// Null when `a` shares a factor with the modulus.
  Owned<BIGNUM> inverse(const BIGNUM* a) const;

  /// One of the two roots of a reduced `a`, for an odd modulus; null when there is none. A composite modulus
  /// gives a true root or null.
  Owned<BIGNUM> square_root(const BIGNUM* a) const;

 private:
  using Operation = int(BIGNUM*, const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*);
  Owned<BIGNUM> apply(Operation* operation, const BIGNUM* a, const BIGNUM* b) const;
  Owned<BIGNUM> non_residue() const;

  const BIGNUM* modulus_;
  Owned<BN_CTX> context_ = new_number_context();
};

/// `y` becomes the square root of `a` modulo the odd prime `p` whose lowest bit is `ybit`. When `a` has no
/// such root, or is not below `p`, the call fails and `y` becomes 0.
int BN_mod_sqrt_odd(BIGNUM* y, const BIGNUM* a, const BIGNUM* p, int ybit);

/// The inverse of `a` modulo the odd `n`, in `r` or, when that is null, in a new number. `ctx` may be null.
BIGNUM* BN_mod_binary_inverse(BIGNUM* r, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx);

}  // namespace tarnwell
