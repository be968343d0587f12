// The two forms in which limbs stand for a residue, with their arithmetic in constant time.
//
// R is 2^256 or 2^512, the first number that N limbs cannot hold. `enter` brings any number below R into the
// form, and `leave` gives the residue back as a number below the modulus.
#pragma once

#include <algorithm>

#include "gost/curve/engine/limbs.h"

namespace tarnwell::engine {

/// -1/odd modulo 2^limb_bits, by Newton's iteration, which doubles the correct bits at each step.
constexpr Limb negative_inverse(Limb odd) {
  Limb inverse = 1;
  for (size_t bits = 1; bits < limb_bits; bits *= 2) inverse *= 2 - odd * inverse;
  return 0 - inverse;
}

/// For a modulus R - c with c below 2^15. A residue is held as any number below R that is congruent to it,
/// and whatever overflows is folded back in, since R = c.
template <size_t N>
struct PseudoMersenne {
  Limbs<N> modulus;
  Limb c;
  Limbs<N> one{1};

  static constexpr bool suits(const Limbs<N>& m) {
    return 0 - m[0] < 1 << 15 && std::all_of(m.begin() + 1, m.end(), [](Limb limb) { return ~limb == 0; });
  }

  explicit constexpr PseudoMersenne(const Limbs<N>& m) : modulus{m}, c{0 - m[0]} {}

  constexpr Limbs<N> constant(const Limbs<N>& number) const { return number; }
  Limbs<N> enter(const Limbs<N>& number) const { return number; }
  Limbs<N> leave(const Limbs<N>& a) const;
  Mask is_zero(const Limbs<N>& a) const { return zero_mask(leave(a)); }

  Limbs<N> sum(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> difference(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> product(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> square(const Limbs<N>& a) const;

 private:
  void fold(Limbs<N>& number, Limb overflow) const;
  Limbs<N> reduce(const Limbs<2 * N>& wide) const;
};

/// For any odd modulus m not far below R. The residue x is held as x * R mod m (Montgomery, "Modular
/// multiplication without trial division", 1985).
template <size_t N>
struct Montgomery {
  Limbs<N> modulus;
  Limb factor;   ///< -1/m modulo 2^limb_bits.
  Limbs<N> one;  ///< R mod m.
  Limbs<N> r_squared;

  explicit constexpr Montgomery(const Limbs<N>& m)
      : modulus{m}, factor{negative_inverse(m[0])}, one{r_modulo(m)}, r_squared{constant(one)} {}

  /// `enter` for the compiler, slow and branching; the number is below m.
  constexpr Limbs<N> constant(Limbs<N> number) const {
    for (size_t i = 0; i < N * limb_bits; ++i) {
      Limbs<N> reduced{};
      const Carry carry = add(number, number, number);
      if (subtract(reduced, number, modulus) == carry) number = reduced;
    }
    return number;
  }

  Limbs<N> enter(const Limbs<N>& number) const { return product(number, r_squared); }
  Limbs<N> leave(const Limbs<N>& a) const { return product(a, {1}); }
  Mask is_zero(const Limbs<N>& a) const { return zero_mask(a); }

  Limbs<N> sum(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> difference(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> product(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> square(const Limbs<N>& a) const;

 private:
  static constexpr Limbs<N> r_modulo(const Limbs<N>& m) {
    Limbs<N> rest{};
    subtract(rest, rest, m);
    for (Limbs<N> less{}; subtract(less, rest, m) == 0;) rest = less;
    return rest;
  }

  Limbs<N> reduce(const Limbs<2 * N>& wide) const;
};

}  // namespace tarnwell::engine
