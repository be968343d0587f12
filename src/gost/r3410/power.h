// Raising to a secret exponent, for GOST R 34.10-94 and Diffie-Hellman.
#pragma once

#include "ossl/number.h"

namespace tarnwell {

/// Keys arrive from outside. Montgomery's method needs an odd modulus, and as a power's cost grows with the
/// cube of the length, one certificate could hold a thread for hours. The bound is libcrypto's own for DSA.
inline bool is_usable_modulus(const BIGNUM* p) {
  return p != nullptr && ::BN_is_odd(p) && ::BN_cmp(p, ::BN_value_one()) > 0 &&
         ::BN_num_bits(p) <= OPENSSL_DSA_MAX_MODULUS_BITS;
}

/// A usable p and 0 < q < p, which bounds the exponents too.
inline bool is_usable_group(const BIGNUM* p, const BIGNUM* q) {
  return is_usable_modulus(p) && q != nullptr && is_positive(q) && ::BN_cmp(q, p) < 0;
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
