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

  /// The number must be below the modulus.
  static consteval Residue constant(const Number& number) { return {InForm{}, form.constant(number)}; }
  static Residue zero() { return {InForm{}, Number{}}; }
  static Residue one() {
    constexpr Residue value = constant({1});
    return value;
  }

  /// Below the modulus.
  Number number() const { return form.leave(limbs_); }

  /// Either form holds zero as 0 or as the modulus itself.
  Mask is_zero() const { return zero_mask(reduce_once(limbs_, 0, modulus)); }
  bool operator==(const Residue& other) const { return (*this - other).is_zero() != 0; }

  Residue operator+(const Residue& other) const {
    return of([&] { return form.sum(limbs_, other.limbs_); });
  }
  Residue operator-(const Residue& other) const {
    return of([&] { return form.difference(limbs_, other.limbs_); });
  }
  Residue operator*(const Residue& other) const {
    return of([&] { return form.product(limbs_, other.limbs_); });
  }
  Residue operator-() const { return zero() - *this; }
  Residue twice() const { return *this + *this; }
  Residue squared() const {
    return of([&] { return form.square(limbs_); });
  }

  /// 0 gives 0.
  Residue inverse() const { return Residue{modular_inverse(number(), modulus)}; }

  /// A square root, if there is any: the power (p + 1) / 4, taken four bits at a time.
  Residue root() const {
    static_assert(modulus[0] % 4 == 3 && ~modulus[0] != 0);
    Number successor = modulus;
    ++successor[0];

    std::array<Residue, 16> powers{one()};
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * *this;
    Residue power = one();
    for (size_t bit = N * limb_bits; bit > 0; bit -= 4) {
      power = power.squared().squared().squared().squared() * powers[bits_at(successor, bit - 2, 4)];
    }
    return power;
  }

 private:
  using Form = std::conditional_t<PseudoMersenne<N>::suits(Modulus), PseudoMersenne<N>, Montgomery<N>>;
  static constexpr Form form{Modulus};

  struct InForm {};
  constexpr Residue(InForm, const Number& limbs) : limbs_{limbs} {}
  template <class F>
  Residue(InForm, InForm, const F& f) : limbs_{f()} {}
  template <class F>
  static Residue of(const F& f) {
    return {InForm{}, InForm{}, f};
  }

  Number limbs_;
};

}  // namespace tarnwell::engine
