// The field of residues modulo a prime: coordinates modulo p, and scalars modulo q.
#pragma once

#include "gost/curve/engine/inverse.h"
#include "gost/curve/engine/modular.h"

namespace tarnwell::engine {

/// A residue modulo the odd prime `Modulus`. Every operation takes constant time.
template <size_t N, Limbs<N> Modulus>
class Residue {
 public:
  using Number = Limbs<N>;
  static constexpr Number modulus = Modulus;

  Residue() = default;
  /// The number need not be below the modulus.
  explicit Residue(const Number& number) : limbs_{form.enter(number)} {}

  /// For the compiler alone to evaluate; the number must be below the modulus.
  static constexpr Residue constant(const Number& number) { return {InForm{}, form.constant(number)}; }
  static Residue zero() { return {InForm{}, Number{}}; }
  static Residue one() { return {InForm{}, form.one}; }

  /// Below the modulus.
  Number number() const { return form.leave(limbs_); }

  Mask is_zero() const { return form.is_zero(limbs_); }
  bool operator==(const Residue& other) const { return (*this - other).is_zero() != 0; }

  Residue operator+(const Residue& other) const { return {&Form::sum, *this, other}; }
  Residue operator-(const Residue& other) const { return {&Form::difference, *this, other}; }
  Residue operator*(const Residue& other) const { return {&Form::product, *this, other}; }
  Residue operator-() const { return zero() - *this; }
  Residue twice() const { return *this + *this; }
  Residue squared() const { return {&Form::square, *this}; }

  /// 0 gives 0.
  Residue inverse() const { return Residue{modular_inverse(number(), modulus)}; }

  /// A square root, if there is any: the power (p + 1) / 4. For p = R - c, c below 1024, that exponent is a
  /// run of ones and then eight more bits.
  Residue root() const {
    static_assert(modulus[0] % 4 == 3 && form.c < 1024);
    constexpr Limb last_bits = (1024 - form.c + 1) / 4;
    Residue power = power_of_ones(N * limb_bits - 10);
    for (Limb bit = 0x80; bit != 0; bit >>= 1) {
      power = (last_bits & bit) != 0 ? power.squared() * *this : power.squared();
    }
    return power;
  }

 private:
  using Form = std::conditional_t<PseudoMersenne<N>::suits(Modulus), PseudoMersenne<N>, Montgomery<N>>;
  static constexpr Form form{Modulus};

  struct InForm {};
  constexpr Residue(InForm, const Number& limbs) : limbs_{limbs} {}

  /// Has the operation write straight into the new residue; a copy would cost a fifth of the speed.
  template <class Operation, class... Operands>
  [[gnu::always_inline]] Residue(Operation Form::*operation, const Operands&... operands)
      : limbs_{(form.*operation)(operands.limbs_...)} {}

  /// The power 2^count - 1.
  Residue power_of_ones(size_t count) const {
    if (count == 1) return *this;
    const Residue half = power_of_ones(count / 2);
    Residue power = half;
    for (size_t i = 0; i < count / 2; ++i) power = power.squared();
    power = power * half;
    return count % 2 == 1 ? power.squared() * *this : power;
  }

  Number limbs_;
};

}  // namespace tarnwell::engine
