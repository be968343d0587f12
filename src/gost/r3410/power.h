// Raising to a secret exponent, for GOST R 34.10-94 and Diffie-Hellman.
#pragma once

#include "ossl/number.h"

namespace tarnwell {

/// Keys arrive from outside, and Montgomery's method serves only such a modulus.
inline bool is_usable_modulus(const BIGNUM* p) {
  return p != nullptr && ::BN_is_odd(p) && ::BN_cmp(p, ::BN_value_one()) > 0;
}

/// base^exponent mod p, with no branch or address that depends on the exponent's bits. Null when the base is
/// absent or p is unusable. `montgomery`, if given, is that of p.
inline Owned<BIGNUM> secret_power(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* p,
                                  BN_MONT_CTX* montgomery = nullptr) {
  if (base == nullptr || !is_usable_modulus(p)) return nullptr;
  Owned<BIGNUM> power = new_number();
  completed(
      ::BN_mod_exp_mont_consttime(power.get(), base, exponent, p, new_number_context().get(), montgomery));
  return power;
}

}  // namespace tarnwell
