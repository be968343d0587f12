// The two ways in which limbs stand for a residue, each with its four operations, all in constant time.
//
// R is 2^256 or 2^512, the first number that N limbs cannot hold.
#pragma once

#include <algorithm>

#include "gost/curve/engine/limbs.h"

namespace tarnwell::engine {

/// (top * R + number) mod m, for a value below 2m.
template <size_t N>
[[gnu::always_inline]] inline Limbs<N> reduce_once(const Limbs<N>& number, Carry top, const Limbs<N>& m) {
  Limbs<N> reduced;
  Carry borrow = subtract(reduced, number, m);
  subtract_with_borrow(top, 0, borrow);
  assign_if(mask_of(borrow), reduced, number);
  return reduced;
}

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

  static constexpr bool suits(const Limbs<N>& m) {
    return 0 - m[0] < 1 << 15 && std::all_of(m.begin() + 1, m.end(), [](Limb limb) { return ~limb == 0; });
  }

  explicit constexpr PseudoMersenne(const Limbs<N>& m) : modulus{m}, c{0 - m[0]} {}

  constexpr Limbs<N> constant(const Limbs<N>& number) const { return number; }
  Limbs<N> enter(const Limbs<N>& number) const { return number; }
  Limbs<N> leave(const Limbs<N>& a) const { return reduce_once(a, 0, modulus); }

  [[gnu::always_inline]] Limbs<N> sum(const Limbs<N>& a, const Limbs<N>& b) const {
    Limbs<N> result;
    const Carry carry = add(result, a, b);
    fold(result, c & mask_of(carry));
    return result;
  }

  [[gnu::always_inline]] Limbs<N> difference(const Limbs<N>& a, const Limbs<N>& b) const {
    Limbs<N> result;
    const Carry borrow = subtract(result, a, b);
    // A second borrow leaves at least R - c, whose lowest limb can spare another c.
    const Carry again = subtract(result, result, {c & mask_of(borrow)});
    result[0] -= c & mask_of(again);
    return result;
  }

  Limbs<N> product(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> square(const Limbs<N>& a) const;

 private:
  /// Adds at most c * c. A carry leaves less than that, so the lowest limb has room for another c.
  [[gnu::always_inline]] void fold(Limbs<N>& number, Limb overflow) const {
    const Carry carry = add(number, number, {overflow});
    number[0] += c & mask_of(carry);
  }

  Limbs<N> reduce(const Limbs<2 * N>& wide) const;
};

/// For any odd modulus m. The residue x is held as x * R mod m (Montgomery, "Modular multiplication without
/// trial division", 1985).
template <size_t N>
struct Montgomery {
  Limbs<N> modulus;
  Limb factor;  ///< -1/m modulo 2^limb_bits.
  Limbs<N> r_squared;

  explicit constexpr Montgomery(const Limbs<N>& m)
      : modulus{m}, factor{negative_inverse(m[0])}, r_squared{constant(constant({1}))} {}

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

  Limbs<N> sum(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> difference(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> product(const Limbs<N>& a, const Limbs<N>& b) const;
  Limbs<N> square(const Limbs<N>& a) const;

 private:
  Limbs<N> reduce(const Limbs<2 * N>& wide) const;
};

}  // namespace tarnwell::engine
