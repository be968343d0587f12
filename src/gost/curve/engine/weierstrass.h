// The group of a curve of prime order, in Jacobian coordinates.
//
// The formulas bear their names in Bernstein and Lange's Explicit-Formulas Database.
#pragma once

#include "gost/curve/engine/curve.h"

namespace tarnwell::engine {

template <const ECURVE_DEF& Definition>
class Weierstrass : public Curve<Definition> {
 public:
  using typename Curve<Definition>::Field;

  /// The point (x / z^2, y / z^3); at infinity when z is 0.
  struct Point {
    Field x, y, z;

    Point operator-() const { return {x, -y, z}; }
  };

  /// A finite point as a table holds it.
  struct Entry {
    Field x, y;

    Entry operator-() const { return {x, -y}; }
  };

  static Point identity() { return {Field::one(), Field::one(), Field::zero()}; }

  static Point from_affine(const Affine<Field>& point) {
    Point result{point.x, point.y, Field::one()};
    assign_if(point.is_infinity(), result.z, Field::zero());
    return result;
  }

  /// Infinity becomes (0, 0) because the inverse of 0 is 0.
  static Affine<Field> to_affine(const Point& point) {
    const Entry entry = to_entry(point, point.z.inverse());
    return {entry.x, entry.y};
  }

  static Entry to_entry(const Point& point, const Field& z_inverse) {
    const Field square = z_inverse.squared();
    return {point.x * square, point.y * square * z_inverse};
  }

  static bool in_subgroup(const Affine<Field>&) { return true; }

  /// 2^times * point; "dbl-1998-cmo-2".
  static Point doubled(Point point, size_t times = 1) {
    for (; times > 0; --times) {
      const Field m = tangent_slope(point);
      const Field two_yy = point.y.squared().twice();
      const Field s = point.x * two_yy.twice();
      point.z = point.y.twice() * point.z;
      point.x = m.squared() - s.twice();
      point.y = m * (s - point.x) - two_yy.squared().twice();
    }
    return point;
  }

  /// The sum of any two points.
  static Point add(const Point& p, const auto& q) {
    Chord chord = chord_through(p, q);
    assign_if(chord.is_tangent, chord.sum, doubled(p));
    return chord.sum;
  }

  /// Faster, but the points may be equal only at infinity.
  static Point add_distinct(const Point& p, const auto& q) { return chord_through(p, q).sum; }

  /// As fast, for any two points, but it branches.
  static Point add_public(const Point& p, const auto& q) {
    const Chord chord = chord_through(p, q);
    return chord.is_tangent != 0 ? doubled(p) : chord.sum;
  }

 private:
  static constexpr Field coefficient_a = Field::constant(Weierstrass::a);
  static constexpr bool a_is_minus_3 = [] {
    auto difference = Weierstrass::p;
    subtract(difference, difference, Weierstrass::a);
    return difference == decltype(difference){3};
  }();

  /// The slope's numerator, 3x^2 + az^4.
  static Field tangent_slope(const Point& point) {
    const Field zz = point.z.squared();
    if constexpr (a_is_minus_3) {
      const Field third = (point.x - zz) * (point.x + zz);
      return third.twice() + third;
    } else {
      const Field xx = point.x.squared();
      return xx.twice() + xx + coefficient_a * zz.squared();
    }
  }

  struct Chord {
    Point sum;
    Mask is_tangent;  ///< The points are finite and equal, and `sum` is wrong.
  };

  /// For finite points (u1, s1, z) and (u2, s2, z) with the same z; "add-1998-cmo-2".
  static Chord chord_at(const Field& u1, const Field& s1, const Field& u2, const Field& s2, const Field& z) {
    const Field h = u2 - u1;
    const Field r = s2 - s1;
    const Field hh = h.squared();
    const Field hhh = h * hh;
    const Field v = u1 * hh;
    const Field x = r.squared() - hhh - v.twice();
    return {{x, r * (v - x) - s1 * hhh, z * h}, h.is_zero() & r.is_zero()};
  }

  /// Where `addend` is at infinity, the sum is the `other` point.
  static void allow_for_infinity(Chord& chord, const Point& addend, const Point& other) {
    const Mask at_infinity = addend.z.is_zero();
    assign_if(at_infinity, chord.sum, other);
    chord.is_tangent &= ~at_infinity;
  }

  static Chord chord_through(const Point& p, const Point& q) {
    const Field pzz = p.z.squared();
    const Field qzz = q.z.squared();
    Chord chord = chord_at(p.x * qzz, p.y * q.z * qzz, q.x * pzz, q.y * p.z * pzz, p.z * q.z);
    allow_for_infinity(chord, p, q);
    allow_for_infinity(chord, q, p);
    return chord;
  }

  static Chord chord_through(const Point& p, const Entry& q) {
    const Field pzz = p.z.squared();
    Chord chord = chord_at(p.x, p.y, q.x * pzz, q.y * p.z * pzz, p.z);
    allow_for_infinity(chord, p, {q.x, q.y, Field::one()});
    return chord;
  }
};

}  // namespace tarnwell::engine
