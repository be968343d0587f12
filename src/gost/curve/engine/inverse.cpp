// Bernstein and Yang, "Fast constant-time gcd computation and modular inversion", 2019.
//
// A fixed number of division steps takes (f, g) from (m, x) to (1 or -1, 0). The same steps, done modulo m
// on (d, e) = (0, 1), keep d * x = f and e * x = g, so that d ends as the inverse or its negative.
#include "gost/curve/engine/inverse.h"

#include <tuple>
#include <utility>

#include "gost/curve/engine/modular.h"

namespace tarnwell::engine {
namespace {

using Digit = std::make_signed_t<Limb>;

/// Also the number of steps in a batch, which the lowest digits of f and g alone decide.
constexpr size_t digit_bits = limb_bits - 2;
constexpr Digit radix = Digit{1} << digit_bits;

/// A signed number: the last digit bears the sign, and the others lie in [0, radix).
template <size_t N>
using Digits = std::array<Digit, N * limb_bits / digit_bits + 1>;

template <size_t N>
Digits<N> to_digits(const Limbs<N>& number) {
  Digits<N> digits;
  for (size_t i = 0; i < digits.size(); ++i) digits[i] = bits_at(number, i * digit_bits, digit_bits);
  return digits;
}

template <size_t N>
Limbs<N> to_limbs(const Digits<N>& digits) {
  Limbs<N> number;
  for (size_t i = 0; i < N; ++i) {
    const size_t index = i * limb_bits / digit_bits;
    const size_t shift = i * limb_bits % digit_bits;
    const auto low = static_cast<Limb>(digits[index]), high = static_cast<Limb>(digits[index + 1]);
    number[i] = low >> shift | high << (digit_bits - shift);
  }
  return number;
}

Mask negative_mask(Limb limb) { return mask_of(limb >> (limb_bits - 1)); }

/// Stands for (x, y) -> (of_x * x + of_y * y) / radix, with |of_x| + |of_y| <= radix.
struct Row {
  Digit of_x;
  Digit of_y;
};

/// What a batch of steps does to (f, g).
struct Transition {
  Row f;
  Row g;
};

/// A step makes (delta, f, g) into (1 - delta, g, (g - f) / 2) when delta > 0 and g is odd, and otherwise
/// into (1 + delta, f, (g + (g mod 2) * f) / 2). Signed values wrap in unsigned limbs here.
Transition divide_batch(Limb& delta, Limb f, Limb g) {
  // After n steps, 2^n times f is u * f + v * g of the first values, and 2^n times g is q * f + r * g.
  Limb u = 1, v = 0, q = 0, r = 1;
  for (size_t step = 0; step < digit_bits; ++step) {
    const Mask positive = negative_mask(0 - delta);
    const Mask odd = mask_of(g & 1);
    const Mask swap = positive & odd;
    const auto advance = [&](Limb& of_f, Limb& of_g) {
      of_g += ((of_f ^ positive) - positive) & odd;
      of_f += of_g & swap;
    };
    advance(f, g);
    advance(u, q);
    advance(v, r);
    delta = (delta ^ swap) - swap + 1;
    g >>= 1;
    u <<= 1;
    v <<= 1;
  }
  return {{static_cast<Digit>(u), static_cast<Digit>(v)}, {static_cast<Digit>(q), static_cast<Digit>(r)}};
}

/// The sum of all term(i) * radix^i, divided exactly by the radix.
template <size_t Count>
std::array<Digit, Count> carry_and_divide(const auto& term) {
  std::array<Digit, Count> result;
  SignedDoubleLimb sum = term(0) >> digit_bits;
  for (size_t i = 1; i < Count; ++i) {
    sum += term(i);
    result[i - 1] = static_cast<Digit>(sum) & (radix - 1);
    sum >>= digit_bits;
  }
  result.back() = static_cast<Digit>(sum);
  return result;
}

SignedDoubleLimb times(Digit a, Digit b) { return SignedDoubleLimb{a} * b; }

template <size_t Count>
std::array<Digit, Count> combine(Row row, const std::array<Digit, Count>& x,
                                 const std::array<Digit, Count>& y) {
  return carry_and_divide<Count>([&](size_t i) { return times(row.of_x, x[i]) + times(row.of_y, y[i]); });
}

/// Applies rows modulo m to numbers in (-m, m).
template <size_t N>
class ModularRows {
 public:
  explicit ModularRows(const Limbs<N>& m) : m_{to_digits(m)}, factor_{negative_inverse(m[0])} {}

  /// Adds the multiple k * m, -radix <= k < 0, that makes the division exact; the quotient lies in (-2m, m).
  Digits<N> combine(Row row, const Digits<N>& x, const Digits<N>& y) const {
    const auto lowest = static_cast<Limb>(times(row.of_x, x[0]) + times(row.of_y, y[0]));
    const Digit k = static_cast<Digit>(lowest * factor_ & (radix - 1)) - radix;
    return raise_if_negative(carry_and_divide<Digits<N>{}.size()>(
        [&](size_t i) { return times(row.of_x, x[i]) + times(row.of_y, y[i]) + times(k, m_[i]); }));
  }

  Digits<N> raise_if_negative(Digits<N> x) const {
    const auto negative = static_cast<Digit>(negative_mask(x.back()));
    for (size_t i = 0; i < x.size(); ++i) x[i] += m_[i] & negative;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      x[i + 1] += x[i] >> digit_bits;
      x[i] &= radix - 1;
    }
    return x;
  }

 private:
  Digits<N> m_;
  Limb factor_;
};

}  // namespace

template <size_t N>
Limbs<N> modular_inverse(const Limbs<N>& x, const Limbs<N>& modulus) {
  constexpr size_t steps_needed = (49 * N * limb_bits + 57) / 17;  // Theorem 11.2 of the paper.

  const ModularRows<N> modular{modulus};
  Digits<N> f = to_digits(modulus), g = to_digits(x), d{0}, e{1};
  Limb delta = 1;
  for (size_t steps = 0; steps < steps_needed; steps += digit_bits) {
    const Transition batch = divide_batch(delta, f[0], g[0]);
    std::tie(f, g) = std::pair{combine(batch.f, f, g), combine(batch.g, f, g)};
    std::tie(d, e) = std::pair{modular.combine(batch.f, d, e), modular.combine(batch.g, d, e)};
  }

  const auto sign_of_f = static_cast<Digit>(negative_mask(f.back()) | 1);
  return to_limbs<N>(modular.raise_if_negative(combine({sign_of_f * radix, 0}, d, e)));
}

template Limbs<limbs_256> modular_inverse(const Limbs<limbs_256>&, const Limbs<limbs_256>&);
template Limbs<limbs_512> modular_inverse(const Limbs<limbs_512>&, const Limbs<limbs_512>&);

}  // namespace tarnwell::engine
