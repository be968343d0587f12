// Curves made from definitions, and the cache that makes the built-in ones cheap.
#pragma once

#include "gost/curve/curve.h"
#include "gost/curve/curve_data.h"

namespace tarnwell {

constexpr const ECURVE_DEF* ECGOST_get_secp112r2() { return &curve_data::secp112r2; }
constexpr const ECURVE_DEF* ECGOST_get_secp128r1() { return &curve_data::secp128r1; }
constexpr const ECURVE_DEF* ECGOST_get_secp256r1() { return &curve_data::secp256r1; }
constexpr const ECURVE_DEF* ECGOST_get_gost256test() { return &curve_data::gost256test; }
constexpr const ECURVE_DEF* ECGOST_get_cp256a() { return &curve_data::cp256a; }
constexpr const ECURVE_DEF* ECGOST_get_cp256b() { return &curve_data::cp256b; }
constexpr const ECURVE_DEF* ECGOST_get_cp256c() { return &curve_data::cp256c; }
constexpr const ECURVE_DEF* ECGOST_get_cp256xa() { return &curve_data::cp256xa; }
constexpr const ECURVE_DEF* ECGOST_get_cp256xb() { return &curve_data::cp256xb; }
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_256_paramSetA() {
  return &curve_data::gost_3410_2012_256_paramSetA;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_256_paramSetB() {
  return &curve_data::gost_3410_2012_256_paramSetB;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_256_paramSetC() {
  return &curve_data::gost_3410_2012_256_paramSetC;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_256_paramSetD() {
  return &curve_data::gost_3410_2012_256_paramSetD;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_512_paramSetTest() {
  return &curve_data::gost_3410_2012_512_paramSetTest;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_512_paramSetA() {
  return &curve_data::gost_3410_2012_512_paramSetA;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_512_paramSetB() {
  return &curve_data::gost_3410_2012_512_paramSetB;
}
constexpr const ECURVE_DEF* ECGOST_get_gost3410_2012_512_paramSetC() {
  return &curve_data::gost_3410_2012_512_paramSetC;
}
constexpr const ECURVE_DEF* ECGOST_get_brainpoolP512r1() { return &curve_data::brainpoolP512r1; }
constexpr const ECURVE_DEF* ECGOST_get_brainpoolP512t1() { return &curve_data::brainpoolP512t1; }

/// What a null definition means.
inline constexpr const ECURVE_DEF* ecurve_default = ECGOST_get_secp256r1();

/// The numbers by which callers choose a built-in curve.
enum class CurveId : int {
  secp256r1 = 11,
  cp256a = 12,
  cp256b = 13,
  cp256c = 14,
  cp256xa = 15,
  cp256xb = 16,
  gost256test = 17,
  tc26_512_a = 42,
  tc26_512_b = 43,
  tc26_512_c = 44,
  tc26_256_a = 51,
  tc26_256_b = 52,
  tc26_256_c = 53,
  tc26_256_d = 54,
};

/// Anything but the five CryptoPro sets gives secp256r1, the TC26 sets too.
CurveId ECGOST_nid2params(Nid parameter_set);

/// A new projective curve. An unknown id leaves `LastError::unknown_parameter_set` and no entry.
ECURVE* ECGOST_init(CurveId id);

/// Fills the curve, or leaves it as it was. When a and b are both zero they are computed from J. Here alone a
/// null definition fails, as a null curve does, without an entry.
int ECURVE_set(ECURVE* curve, const ECURVE_DEF* definition);

/// A new curve; the functions without a type make a projective one.
ECURVE* ECURVE_init_ex(const ECURVE_DEF* definition, CoordinateType type);
ECURVE* ECURVE_init(const ECURVE_DEF* definition);
ECURVE* ECGOST_ecurve_init_ex(const ECURVE_DEF* definition, CoordinateType type);
ECURVE* ECGOST_ecurve_init(const ECURVE_DEF* definition);

/// The point's table, which stays the point's, or null. A point without one that is the generator of a curve
/// equal to the default curve first gets the cached table, and its curve `fbw_method`.
const ECPOINT_FBW* ECPOINT_get_fbw(const ECPOINT* point);

/// Whether the built-in definitions still have the digest that they had at the first call.
int ECGOST_check_data_integrity();

}  // namespace tarnwell
