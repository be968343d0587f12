#include "gost/curve/engine/modular.h"

namespace tarnwell::engine {
namespace {

/// The running sum of a long multiplication done column by column (Comba, "Exponentiation cryptosystems on
/// the IBM PC", 1990).
class Column {
 public:
  [[gnu::always_inline]] void add(DoubleLimb term) {
    // Written out, because compilers move these carries through registers, or even branch on them.
    asm("add %3, %0; adc %4, %1; adc $0, %2"
        : "+&r"(low_), "+&r"(middle_), "+r"(high_)
        : "r"(static_cast<Limb>(term)), "r"(static_cast<Limb>(term >> limb_bits))
        : "cc");
  }

  [[gnu::always_inline]] void add_product(Limb a, Limb b) { add(DoubleLimb{a} * b); }

  Limb low() const { return low_; }

  /// Gives this column's limb and carries the rest into the next.
  [[gnu::always_inline]] Limb next() {
    const Limb limb = low_;
    low_ = middle_;
    middle_ = high_;
    high_ = 0;
    return limb;
  }

 private:
  Limb low_ = 0;
  Limb middle_ = 0;
  Limb high_ = 0;
};

template <size_t N>
[[gnu::always_inline]] inline Limbs<2 * N> wide_product(const Limbs<N>& a, const Limbs<N>& b) {
  Limbs<2 * N> wide;
  Column column;
  TARNWELL_UNROLLED
  for (size_t k = 0; k < 2 * N; ++k) {
    TARNWELL_UNROLLED
    for (size_t i = 0; i < N; ++i) {
      if (i <= k && k - i < N) column.add_product(a[i], b[k - i]);
    }
    wide[k] = column.next();
  }
  return wide;
}

/// Each product of two different limbs occurs twice, and is computed once.
template <size_t N>
[[gnu::always_inline]] inline Limbs<2 * N> wide_square(const Limbs<N>& a) {
  Limbs<2 * N> wide;
  Column column;
  TARNWELL_UNROLLED
  for (size_t k = 0; k < 2 * N; ++k) {
    TARNWELL_UNROLLED
    for (size_t i = 0; i < N; ++i) {
      if (2 * i < k && k - i < N) column.add_product(a[i], a[k - i]);
    }
    wide[k] = column.next();
  }

  Limbs<2 * N> squares;
  TARNWELL_UNROLLED
  for (size_t i = 0; i < N; ++i) {
    const DoubleLimb square = DoubleLimb{a[i]} * a[i];
    squares[2 * i] = static_cast<Limb>(square);
    squares[2 * i + 1] = static_cast<Limb>(square >> limb_bits);
  }
  add(wide, wide, wide);
  add(wide, wide, squares);
  return wide;
}

/// (top * R + number) mod m, for a value below 2m.
template <size_t N>
[[gnu::always_inline]] inline Limbs<N> reduce_once(const Limbs<N>& number, Carry top, const Limbs<N>& m) {
  Limbs<N> reduced;
  Carry borrow = subtract(reduced, number, m);
  subtract_with_borrow(top, 0, borrow);
  assign_if(mask_of(borrow), reduced, number);
  return reduced;
}

}  // namespace

/// Adds at most c * c. A carry leaves less than that, so the lowest limb has room for another c.
template <size_t N>
[[gnu::always_inline]] inline void PseudoMersenne<N>::fold(Limbs<N>& number, Limb overflow) const {
  const Carry carry = add(number, number, {overflow});
  number[0] += c & mask_of(carry);
}

template <size_t N>
[[gnu::always_inline]] inline Limbs<N> PseudoMersenne<N>::reduce(const Limbs<2 * N>& wide) const {
  Limbs<N> result;
  Limb overflow = 0;
  TARNWELL_UNROLLED
  for (size_t i = 0; i < N; ++i) {
    const DoubleLimb term = DoubleLimb{wide[N + i]} * c + wide[i] + overflow;
    result[i] = static_cast<Limb>(term);
    overflow = static_cast<Limb>(term >> limb_bits);
  }
  fold(result, overflow * c);
  return result;
}

template <size_t N>
Limbs<N> PseudoMersenne<N>::leave(const Limbs<N>& a) const {
  return reduce_once(a, 0, modulus);
}

template <size_t N>
Limbs<N> PseudoMersenne<N>::sum(const Limbs<N>& a, const Limbs<N>& b) const {
  Limbs<N> result;
  const Carry carry = add(result, a, b);
  fold(result, c & mask_of(carry));
  return result;
}

template <size_t N>
Limbs<N> PseudoMersenne<N>::difference(const Limbs<N>& a, const Limbs<N>& b) const {
  Limbs<N> result;
  const Carry borrow = subtract(result, a, b);
  // A second borrow leaves at least R - c, whose lowest limb can spare another c.
  const Carry again = subtract(result, result, {c & mask_of(borrow)});
  result[0] -= c & mask_of(again);
  return result;
}

template <size_t N>
Limbs<N> PseudoMersenne<N>::product(const Limbs<N>& a, const Limbs<N>& b) const {
  return reduce(wide_product(a, b));
}

template <size_t N>
Limbs<N> PseudoMersenne<N>::square(const Limbs<N>& a) const {
  return reduce(wide_square(a));
}

/// wide / R mod m, for a number below m * R: adds the multiple of m that clears the lower half.
template <size_t N>
[[gnu::always_inline]] inline Limbs<N> Montgomery<N>::reduce(const Limbs<2 * N>& wide) const {
  Limbs<N> multiple;
  Limbs<N> upper;
  Column column;
  TARNWELL_UNROLLED
  for (size_t k = 0; k < 2 * N; ++k) {
    column.add(wide[k]);
    TARNWELL_UNROLLED
    for (size_t i = 0; i < N; ++i) {
      if (i == k) multiple[i] = column.low() * factor;
      if (i <= k && k - i < N) column.add_product(multiple[i], modulus[k - i]);
    }
    const Limb limb = column.next();
    if (k >= N) upper[k - N] = limb;
  }
  return reduce_once(upper, column.low(), modulus);
}

template <size_t N>
Limbs<N> Montgomery<N>::sum(const Limbs<N>& a, const Limbs<N>& b) const {
  Limbs<N> result;
  const Carry carry = add(result, a, b);
  return reduce_once(result, carry, modulus);
}

template <size_t N>
Limbs<N> Montgomery<N>::difference(const Limbs<N>& a, const Limbs<N>& b) const {
  Limbs<N> result;
  Limbs<N> correction{};
  assign_if(mask_of(subtract(result, a, b)), correction, modulus);
  add(result, result, correction);
  return result;
}

template <size_t N>
Limbs<N> Montgomery<N>::product(const Limbs<N>& a, const Limbs<N>& b) const {
  return reduce(wide_product(a, b));
}

template <size_t N>
Limbs<N> Montgomery<N>::square(const Limbs<N>& a) const {
  return reduce(wide_square(a));
}

template struct PseudoMersenne<limbs_256>;
template struct PseudoMersenne<limbs_512>;
template struct Montgomery<limbs_256>;
template struct Montgomery<limbs_512>;

}  // namespace tarnwell::engine
