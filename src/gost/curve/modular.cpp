/*
 * Computes sums, products, powers, inverses and square roots modulo a number with libcrypto,
 * giving a new number for each result and leaving the operands alone. Sums, products and powers go
 * through `apply`, which lends them the object's one context, and the square root is built from
 * them and a search for a non-residue. The last two functions check raw arguments first and turn
 * an empty result into an error.
 */
#include "gost/curve/modular.h"

#include "frame/error/codes/bn.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

/// Half of all numbers are non-residues of a prime, but a perfect square has none to find.
constexpr BN_ULONG non_residue_bound = 4096;

bool is_odd_modulus(const BIGNUM* n) { return n != nullptr && ::BN_is_odd(n) && !::BN_is_negative(n); }

Owned<BIGNUM> shifted_right(const BIGNUM* a, int bits) {
  Owned<BIGNUM> result = new_number();
  completed(::BN_rshift(result.get(), a, bits));
  return result;
}

Owned<BIGNUM> inverse_modulo(const BIGNUM* a, const BIGNUM* n, BN_CTX* context) {
  const LibcryptoErrorScope scope;
  return Owned<BIGNUM>{::BN_mod_inverse(nullptr, a, n, context)};
}

}  // namespace

// The context is scratch space that even these const methods write to, so one `Modulo` must not
// serve two threads at once.
Owned<BIGNUM> Modulo::apply(Operation* operation, const BIGNUM* a, const BIGNUM* b) const {
  Owned<BIGNUM> result = new_number();
  completed(operation(result.get(), a, b, modulus_, context_.get()));
  return result;
}

// The product with 1 is taken for its reduction: modulo 7, 10 gives 3 and -1 gives 6.
Owned<BIGNUM> Modulo::reduced(const BIGNUM* a) const { return product(a, ::BN_value_one()); }

Owned<BIGNUM> Modulo::sum(const BIGNUM* a, const BIGNUM* b) const { return apply(::BN_mod_add, a, b); }

Owned<BIGNUM> Modulo::difference(const BIGNUM* a, const BIGNUM* b) const { return apply(::BN_mod_sub, a, b); }

Owned<BIGNUM> Modulo::product(const BIGNUM* a, const BIGNUM* b) const { return apply(::BN_mod_mul, a, b); }

Owned<BIGNUM> Modulo::multiple(BN_ULONG factor, const BIGNUM* a) const {
  return product(new_number(factor).get(), a);
}

Owned<BIGNUM> Modulo::power(const BIGNUM* a, const BIGNUM* exponent) const {
  return apply(::BN_mod_exp, a, exponent);
}

Owned<BIGNUM> Modulo::inverse(const BIGNUM* a) const { return inverse_modulo(a, modulus_, context_.get()); }

Owned<BIGNUM> Modulo::non_residue() const {
  for (BN_ULONG candidate = 2; candidate < non_residue_bound; ++candidate) {
    Owned<BIGNUM> number = new_number(candidate);
    if (::BN_kronecker(number.get(), modulus_, context_.get()) == -1) return number;
  }
  return nullptr;
}

// Tonelli and Shanks, with modulus - 1 = 2^s * t. Throughout, root^2 = a * excess; the order of the excess is
// a power of 2 that falls in every round. Early releases of libcrypto 3.0 never return from their own
// BN_mod_sqrt for some composites (CVE-2022-0778).
Owned<BIGNUM> Modulo::square_root(const BIGNUM* a) const {
  // For a = 0 the excess would be 0 and never 1, so the root 0 would be reported as none.
  if (::BN_is_zero(a)) return new_number();

  // The modulus is odd, so subtracting 1 clears only bit 0, and s is the lowest set bit above it:
  // 13 = 1101b gives s = 2 and t = 3. The bound on s ends the search for a modulus of 1.
  int s = 1;
  while (s < ::BN_num_bits(modulus_) && !::BN_is_bit_set(modulus_, s)) ++s;
  const Owned<BIGNUM> half_power = power(a, shifted_right(modulus_, s + 1).get());  // a^((t - 1) / 2)
  Owned<BIGNUM> root = product(a, half_power.get());
  Owned<BIGNUM> excess = product(root.get(), half_power.get());
  if (::BN_is_one(excess.get())) return root;

  Owned<BIGNUM> unit = non_residue();
  if (!unit) return nullptr;
  unit = power(unit.get(), shifted_right(modulus_, s).get());  // Of order 2^s.

  // For a prime, `unit` has order 2^s here and `sign` is 1 or -1; a -1 is cancelled by the square
  // of `unit`. Modulo 13, a = 10 starts with root 9, excess 12 and unit 8; one round gives root 72
  // = 7 and excess 144 = 1, and 7^2 is 10. Since s falls each time, the loop ends for a composite
  // too.
  for (; s > 1 && !::BN_is_one(excess.get()); --s) {
    Owned<BIGNUM> sign = copy_of(excess.get());
    for (int i = 2; i < s; ++i) sign = square(sign.get());
    Owned<BIGNUM> next_unit = square(unit.get());
    if (!::BN_is_one(sign.get())) {
      root = product(root.get(), unit.get());
      excess = product(excess.get(), next_unit.get());
    }
    unit = std::move(next_unit);
  }
  return ::BN_is_one(excess.get()) ? std::move(root) : nullptr;
}

int BN_mod_sqrt_odd(BIGNUM* y, const BIGNUM* a, const BIGNUM* p, int ybit) {
  const Failure fail{Lib::bn, BnFunction::BN_mod_sqrt_odd};
  if (y == nullptr || a == nullptr || !is_odd_modulus(p)) return fail(Lib::bn);

  const Modulo mod_p{p};
  const auto has_parity = [ybit](const BIGNUM* root) { return ::BN_is_odd(root) == (ybit != 0); };
  Owned<BIGNUM> root = ::BN_is_negative(a) || ::BN_cmp(a, p) >= 0 ? nullptr : mod_p.square_root(a);
  // As p is odd, p - root has the other parity: 7 modulo 13 becomes 6. The root 0 stays 0, so the
  // parity is tested again below.
  if (root && !has_parity(root.get())) root = mod_p.difference(p, root.get());
  if (!root || !has_parity(root.get())) {
    ::BN_clear(y);
    return fail(Lib::bn);
  }
  allocated(::BN_copy(y, root.get()));
  return 1;
}

BIGNUM* BN_mod_binary_inverse(BIGNUM* r, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx) {
  const Failure fail{Lib::bn, BnFunction::BN_mod_binary_inverse};
  if (a == nullptr || ::BN_is_zero(a)) return fail(Reason::internal_error);

  Owned<BIGNUM> inverse = is_odd_modulus(n) ? inverse_modulo(a, n, ctx) : nullptr;
  if (!inverse) return fail(BnReason::no_inverse);
  return r == nullptr ? inverse.release() : allocated(::BN_copy(r, inverse.get()));
}

}  // namespace tarnwell
