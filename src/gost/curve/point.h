// ECPOINT, a point of an elliptic curve, and the forms that its coordinates take.
#pragma once

#include <optional>

#include "gost/curve/engine/engine.h"
#include "gost/curve/table.h"

namespace tarnwell {

class ECURVE;

enum class CoordinateType : int {
  affine = 0,      ///< Z means nothing. Infinity is (0, 0), or (0, 1) on a curve whose b is zero.
  projective = 1,  ///< Jacobian. Infinity has Z = 0.
};

/// The curve must outlive the point. Any number of threads may use a point as `const`.
///
/// Every change of the point's value releases its table, so a table is never that of another point.
class ECPOINT {
 public:
  /// Zero coordinates, of the curve's type.
  explicit ECPOINT(ECURVE& curve);
  ECPOINT(const ECPOINT& other);
  ECPOINT& operator=(const ECPOINT&) = delete;

  ECURVE* curve() const { return curve_; }
  CoordinateType type() const { return type_; }
  const BIGNUM* X() const { return coordinates_.X.get(); }
  const BIGNUM* Y() const { return coordinates_.Y.get(); }
  const BIGNUM* Z() const { return coordinates_.Z.get(); }

  /// Takes the form, the value and the table of `other`, and stays on its own curve.
  void assign(const ECPOINT& other);
  void assign(CoordinateType type, Coordinates coordinates);

  /// Takes affine coordinates, of which those of infinity stand for infinity, and keeps its type.
  void assign_affine(Owned<BIGNUM> x, Owned<BIGNUM> y);
  void assign_affine(const FixedPoint& point);

  /// Moves the point to another curve with its coordinates as they are.
  void rebind(ECURVE& curve);

  /// The point in projective form, with Z = 1 when it is affine and finite.
  Coordinates projective() const;

  /// The point in affine form. Nothing when Z has no inverse, which a composite p allows.
  std::optional<Coordinates> affine() const;

  /// Converts the point, which keeps its value and its table. Fails where `affine` does.
  bool convert(CoordinateType type);

  /// The point as the curve's engine takes it. Nothing unless there is an engine and the point is a finite
  /// one of the curve, with coordinates below p.
  std::optional<FixedPoint> for_engine() const;

  Shared<ECPOINT_FBW> table() const;

  /// Gives the point a table of its own multiples, unless it has one.
  void offer_table(Shared<ECPOINT_FBW> table) const;

 private:
  ECURVE* curve_;
  CoordinateType type_;
  Coordinates coordinates_;
  mutable Shared<ECPOINT_FBW> table_;  // While the point is const, guarded by `Lock::ecgost`.
};

/// The number as an engine takes it; nothing when it is negative or longer than `size` bytes, at most 64.
std::optional<SecretNumber> fixed_number_of(const BIGNUM* number, int size);

/// Zero coordinates, which are the point at infinity on nearly every curve.
ECPOINT* ECPOINT_new(ECURVE* curve);

/// Wipes and frees; null is ignored.
void ECPOINT_free(ECPOINT* point);
TARNWELL_OWNED(ECPOINT, ECPOINT_free);

/// The copies share the table. The destination of `ECPOINT_copy` stays on its own curve.
ECPOINT* ECPOINT_dup(const ECPOINT* point);
int ECPOINT_copy(ECPOINT* destination, const ECPOINT* source);

/// 0 for null.
int ECPOINT_is_infinity(const ECPOINT* point);
int ECPOINT_set_infinity(ECPOINT* point);

int ECPOINT_to_projective(ECPOINT* point);

/// A point on a curve that has no values yet is left alone.
int ECPOINT_to_affine(ECPOINT* point);

/// Brings a finite projective point to Z = 1; an affine point is left alone.
int ECPOINT_normalize(ECPOINT* point);

/// The affine x, in `out` or, when that is null, in a new number. A projective point at infinity has none.
BIGNUM* ECPOINT_get_x(BIGNUM* out, const ECPOINT* point);

/// 0 when the affine coordinates are equal; else, and on any failure, -1. The curves are not compared.
int ECPOINT_cmp(const ECPOINT* a, const ECPOINT* b);

/// Takes X as the affine x and sets Y to the y on `curve` whose lowest bit is `ybit`.
int ECPOINT_derive(ECPOINT* point, const ECURVE* curve, int ybit);

/// Convert X, Y and Z. No other function takes a point in Montgomery form.
int ECPOINT_to_montgomery(ECPOINT* point, BN_MONT_CTX* mont, BN_CTX* ctx);
int ECPOINT_from_montgomery(ECPOINT* point, BN_MONT_CTX* mont, BN_CTX* ctx);

}  // namespace tarnwell
