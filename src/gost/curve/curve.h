// ECURVE, an elliptic curve y^2 = x^3 + ax + b over GF(p) with a base point of order q.
#pragma once

#include "frame/base/bytes.h"
#include "frame/base/shared.h"
#include "frame/object/nid.h"
#include "gost/curve/point.h"

namespace tarnwell {

/// The point operations of a curve. Each changes its first argument and gives 1 or 0.
struct ECURVE_METHOD {
  const char* name;
  int (*add)(ECPOINT* sum, const ECPOINT* addend);
  int (*mul)(ECPOINT* point, const BIGNUM* k);
  int (*mul_fixed)(ECPOINT* generator_copy, const BIGNUM* k);
  void (*finish)(void* method_data);  ///< May be null.
};

/// The method of every new curve.
extern const ECURVE_METHOD fbw_method;

/// The last three may be absent.
struct CurveNumbers {
  Owned<BIGNUM> p;
  Owned<BIGNUM> a;
  Owned<BIGNUM> b;
  Owned<BIGNUM> q;
  Owned<BIGNUM> cofactor;
  Owned<BIGNUM> m;  ///< The number of points.
  Owned<BIGNUM> J;  ///< The J-invariant.
};

/// A curve is counted, and any number of threads may use it while none sets it. Its values change only
/// through the `set_` members, which keep `engine` true.
class ECURVE {
 public:
  /// A curve without values: every number is zero.
  explicit ECURVE(CoordinateType type);
  ~ECURVE();
  ECURVE(const ECURVE&) = delete;
  ECURVE& operator=(const ECURVE&) = delete;

  /// That of the points made on this curve.
  CoordinateType type() const { return type_; }

  /// From then on p is odd and above 3, and q is above 1; neither need be prime.
  bool has_values() const { return !::BN_is_zero(p()); }

  const BIGNUM* p() const { return numbers_.p.get(); }
  const BIGNUM* a() const { return numbers_.a.get(); }
  const BIGNUM* b() const { return numbers_.b.get(); }
  const BIGNUM* q() const { return numbers_.q.get(); }
  const ECPOINT* generator() const { return &generator_; }

  /// Null when absent, as the cofactor is on most curves where it is 1.
  const BIGNUM* cofactor() const { return numbers_.cofactor.get(); }
  const BIGNUM* m() const { return numbers_.m.get(); }
  const BIGNUM* J() const { return numbers_.J.get(); }

  /// Present and not zero.
  bool has_cofactor() const { return cofactor() != nullptr && !::BN_is_zero(cofactor()); }

  /// The lengths of p and of q in bytes.
  int field_size() const { return BN_num_bytes(p()); }
  int order_size() const { return BN_num_bytes(q()); }

  /// The engine for exactly this p, a, b, q and generator, however they were set; null for a curve that has
  /// none.
  const CurveEngine* engine() const { return engine_; }

  /// Whether p, a and b are the same.
  bool has_equation_of(const ECURVE& other) const;

  /// x^3 + ax + b modulo p, on a curve that has values.
  Owned<BIGNUM> y_squared_at(const BIGNUM* x) const;

  /// Whether affine coordinates, reduced or not, satisfy the equation of such a curve.
  bool is_satisfied_by(const Coordinates& affine) const;

  /// Replaces the numbers and puts the generator at infinity. Explicit parameters are anybody's choice, so
  /// this refuses, changing nothing, what the arithmetic cannot work with or would take too long over: an
  /// even p, p below 5, q below 2, a negative cofactor, and any of the three above 1024 bits.
  [[nodiscard]] bool set_numbers(CurveNumbers numbers);

  /// The point must have been read or computed with the present numbers.
  void set_generator(const ECPOINT& generator);

  /// Takes the numbers, the generator with its table, and the NID.
  void set_values_of(const ECURVE& other);

  /// These two follow from the other values, and no arithmetic reads them.
  void set_m(Owned<BIGNUM> m) { numbers_.m = std::move(m); }
  void set_J(Owned<BIGNUM> J) { numbers_.J = std::move(J); }

  /// Only a label: it selects no values and no engine.
  Nid nid = Nid::undef;
  const ECURVE_METHOD* method = &fbw_method;
  void* method_data = nullptr;
  ReferenceCount references;

 private:
  void copy_generator(const ECPOINT& generator);

  CoordinateType type_;
  CurveNumbers numbers_;
  ECPOINT generator_{*this};
  const CurveEngine* engine_ = nullptr;
};

ECURVE* ECURVE_new(CoordinateType type);

/// Each drops one reference; null is ignored.
void ECURVE_free(ECURVE* curve);
void ECURVE_close(ECURVE* curve);
void ECGOST_ecurve_close(ECURVE* curve);
TARNWELL_OWNED(ECURVE, ECURVE_free);

/// Sets a curve from explicit parameters, with the base point in the octet form. The curve gets no NID, and m
/// and J of zero. A failure leaves it as it was; only an unreadable base point pushes entries.
int ECURVE_set_explicit(ECURVE* curve, CurveNumbers numbers, ByteView base_point);

/// 0 when p, a, b, q and the generators are equal, else -1. The cofactor and the NID are not compared.
int ECURVE_cmp(const ECURVE* a, const ECURVE* b);

/// Stores the method when both are given, and returns it.
const ECURVE_METHOD* ECURVE_set_method(ECURVE* curve, const ECURVE_METHOD* method);

/// Stores what the method's `finish` will be given.
void ECURVE_set_ex_data(ECURVE* curve, void* data);

}  // namespace tarnwell
