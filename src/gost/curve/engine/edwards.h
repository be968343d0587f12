// The group of a curve of order 4q, in its Edwards form u^2 + v^2 = 1 + d u^2 v^2 (RFC 7836, 5.2).
//
// As d is not a square, the addition law holds for all points, those of small order included (Bernstein and
// Lange, "Faster addition and doubling on elliptic curves", 2007, theorem 3.3). Coordinates and formulas are
// from Hisil, Wong, Carter and Dawson, "Twisted Edwards curves revisited", 2008, 3.1 and 3.3.
#pragma once

#include "gost/curve/engine/curve.h"

namespace tarnwell::engine {

template <const ECURVE_DEF& Definition, const std::string_view& D>
class Edwards : public Curve<Definition> {
 public:
  using typename Curve<Definition>::Field;

  /// The point (u / z, v / z), with w = uv / z. z is never 0.
  struct Point {
    Field u, v, w, z;

    Point operator-() const { return {-u, v, -w, z}; }
  };

  /// A point as a table holds it.
  struct Entry {
    Field u, v, duv;

    Entry operator-() const { return {-u, v, -duv}; }
  };

  static Point identity() { return {Field::zero(), Field::one(), Field::zero(), Field::one()}; }

  /// u = (x - t) / y and v = (x - t - s) / (x - t + s), but (0, -1) for the point (t, 0) of order 2.
  static Point from_affine(const Affine<Field>& point) {
    const Shift& shift = get_shift();
    const Field x = point.x - shift.t;
    Field y = point.y;
    assign_if(y.is_zero(), y, Field::one());
    Point result = from_fractions(x, y, x - shift.s, x + shift.s);
    assign_if(point.is_infinity(), result, identity());
    return result;
  }

  /// x = s(1 + v) / (1 - v) + t and y = s(1 + v) / ((1 - v)u). The inverse of 0 being 0, both points with
  /// u = 0 come out as (t, 0), which is right for the one of order 2.
  static Affine<Field> to_affine(const Point& point) {
    const Shift& shift = get_shift();
    const Field below = point.z - point.v;
    const Field ratio = shift.s * (point.z + point.v) * (below * point.u).inverse();
    Affine<Field> result{ratio * point.u + shift.t, ratio * point.z};
    assign_if(below.is_zero(), result.x, Field::zero());
    return result;
  }

  static Entry to_entry(const Point& point, const Field& z_inverse) {
    return {point.u * z_inverse, point.v * z_inverse, d * point.w * z_inverse};
  }

  /// The group is cyclic, so its points of order q are those that can be halved twice. By descent through the
  /// 2-isogeny (Silverman and Tate, "Rational points on elliptic curves", III.4 and III.5), a point has
  /// halves when x - t is a square r^2, and they have halves when 2(x - t + s + y / r) is one too. The sign
  /// of r does not matter, because -d is a square.
  static bool in_subgroup(const Affine<Field>& point) {
    if (point.is_infinity() != 0) return true;
    const Shift& shift = get_shift();
    const Field x = point.x - shift.t;
    const Field r = x.root();
    if (x.is_zero() != 0 || r.squared() != x) return false;
    const Field test = r.twice() * (r * (x + shift.s) + point.y);
    return test.root().squared() == test;
  }

  /// 2^times * point. Doubling does not read w, so only the last one computes it.
  static Point doubled(Point point, size_t times = 1) {
    for (; times > 0; --times) {
      const Field uu = point.u.squared();
      const Field vv = point.v.squared();
      const Field g = uu + vv;
      const Field e = (point.u + point.v).squared() - g;
      const Field h = uu - vv;
      const Field f = g - point.z.squared().twice();
      point.u = e * f;
      point.v = g * h;
      point.z = f * g;
      if (times == 1) point.w = e * h;
    }
    return point;
  }

  static Point add(const Point& p, const Point& q) { return add_scaled(p, {q.u, q.v, d * q.w}, p.z * q.z); }
  static Point add(const Point& p, const Entry& q) { return add_scaled(p, q, p.z); }
  static Point add_distinct(const Point& p, const auto& q) { return add(p, q); }
  static Point add_public(const Point& p, const auto& q) { return add(p, q); }

 private:
  static constexpr Field d = Field::constant(limbs_from_hex<Edwards::limbs>(D));

  /// The constants of the map between the two forms.
  struct Shift {
    Field s = (Field::one() - d) * Field{{4}}.inverse();
    Field t = (Field::one() + d) * Field{{6}}.inverse();
  };

  static const Shift& get_shift() {
    static const Shift shift;
    return shift;
  }

  /// The point (e / g, h / f).
  static Point from_fractions(const Field& e, const Field& g, const Field& h, const Field& f) {
    return {e * f, g * h, e * h, f * g};
  }

  /// `zz` is the product of the two z.
  static Point add_scaled(const Point& p, const Entry& q, const Field& zz) {
    const Field uu = p.u * q.u;
    const Field vv = p.v * q.v;
    const Field dww = p.w * q.duv;
    return from_fractions((p.u + p.v) * (q.u + q.v) - uu - vv, zz + dww, vv - uu, zz - dww);
  }
};

}  // namespace tarnwell::engine
