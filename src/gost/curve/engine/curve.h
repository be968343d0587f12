// A built-in curve's definition, read by the compiler into limbs and fields.
#pragma once

#include "gost/curve/curve_data.h"
#include "gost/curve/engine/field.h"

namespace tarnwell::engine {

/// A point of y^2 = x^3 + ax + b, with (0, 0) for the point at infinity.
template <class Field>
struct Affine {
  Field x;
  Field y;

  Mask is_infinity() const { return x.is_zero() & y.is_zero(); }
};

template <const ECURVE_DEF& Definition>
struct Curve {
  static constexpr size_t digits = std::string_view{Definition.p}.size();
  static constexpr size_t bits = 4 * digits;
  static constexpr size_t limbs = bits / limb_bits;
  using Number = Limbs<limbs>;

  static constexpr Number p = limbs_from_hex<limbs>(Definition.p);
  static constexpr Number q = limbs_from_hex<limbs>(Definition.q);
  static constexpr Number a = limbs_from_hex<limbs>(Definition.a);
  static constexpr Number b = limbs_from_hex<limbs>(Definition.b);
  static constexpr Number base_x = limbs_from_hex<limbs>({Definition.base_point + 2, digits});
  static constexpr Number base_y = limbs_from_hex<limbs>({Definition.base_point + 2 + digits, digits});

  using Field = Residue<limbs, p>;
  using Scalar = Residue<limbs, q>;
};

}  // namespace tarnwell::engine
