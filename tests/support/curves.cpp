/*
 * Ties each built-in curve definition to its numbers, flags and section of curves.txt, and turns
 * text into curves, numbers and points for the tests. `test_curves` exposes the constant table as
 * a span, so nothing is copied and the view stays valid for the whole run. The makers hand their
 * results back in `Owned`, so the caller frees nothing by hand.
 */
#include "support/curves.h"

#include <stdexcept>

#include "gost/curve/encoding.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// Named once because several rows share a section: the rows of cp256a, cp256xa and
// 2012_256_paramSetB all read the record of `cryptopro_a`, and so are held to the same published
// values.
constexpr const char* cryptopro_a = "id-GostR3410-2001-CryptoPro-A-ParamSet";
constexpr const char* cryptopro_b = "id-GostR3410-2001-CryptoPro-B-ParamSet";
constexpr const char* cryptopro_c = "id-GostR3410-2001-CryptoPro-C-ParamSet";

constexpr TestCurve curves[] = {
    {ECGOST_get_secp112r2(), "secp112r2", 0, 0, true, false},
    {ECGOST_get_secp128r1(), "secp128r1", 0, 308, true, false},
    {ECGOST_get_secp256r1(), "secp256r1", 11, 191, true, true},
    {ECGOST_get_gost256test(), "id-GostR3410-2001-TestParamSet", 17, 0, true, false},
    {ECGOST_get_cp256a(), cryptopro_a, 12, 283, false, true},
    {ECGOST_get_cp256b(), cryptopro_b, 13, 284, false, true},
    {ECGOST_get_cp256c(), cryptopro_c, 14, 285, false, true},
    {ECGOST_get_cp256xa(), cryptopro_a, 15, 286, false, true},
    {ECGOST_get_cp256xb(), cryptopro_c, 16, 287, false, true},
    {ECGOST_get_gost3410_2012_256_paramSetA(), "id-tc26-gost-3410-2012-256-paramSetA", 51, 419, true, true},
    {ECGOST_get_gost3410_2012_256_paramSetB(), cryptopro_a, 52, 422, false, true},
    {ECGOST_get_gost3410_2012_256_paramSetC(), cryptopro_b, 53, 423, false, true},
    {ECGOST_get_gost3410_2012_256_paramSetD(), cryptopro_c, 54, 424, false, true},
    {ECGOST_get_gost3410_2012_512_paramSetTest(), "id-tc26-gost-3410-12-512-paramSetTest", 0, 373, true,
     true},
    {ECGOST_get_gost3410_2012_512_paramSetA(), "id-tc26-gost-3410-12-512-paramSetA", 42, 407, false, true},
    {ECGOST_get_gost3410_2012_512_paramSetB(), "id-tc26-gost-3410-12-512-paramSetB", 43, 408, false, true},
    {ECGOST_get_gost3410_2012_512_paramSetC(), "id-tc26-gost-3410-2012-512-paramSetC", 44, 420, true, true},
    {ECGOST_get_brainpoolP512r1(), "brainpoolP512r1", 0, 374, true, true},
    {ECGOST_get_brainpoolP512t1(), "brainpoolP512t1", 0, 375, true, true},
};

}  // namespace

std::span<const TestCurve> test_curves() { return curves; }

// The record is chosen by position: a 32-byte field takes the first and any other size the second,
// so the section must keep that order. `at` throws if the second record is missing.
KnownAnswer points_outside_subgroup(const ECURVE* curve) {
  return known_answers("curves.txt", "points outside the subgroup").at(curve->field_size() == 32 ? 0 : 1);
}

Owned<ECURVE> make_curve(const ECURVE_DEF* definition) { return Owned<ECURVE>{ECURVE_init(definition)}; }

Owned<BIGNUM> number(const std::string& hex) { return number_from_hex(hex.c_str()); }

Owned<ECPOINT> make_point(ECURVE* curve, const std::string& text) {
  Owned<ECPOINT> point{ECPOINT_hex2point(nullptr, text.c_str(), curve)};
  if (!point) throw std::invalid_argument{"not a point: " + text};
  return point;
}

// A failed encoding gives "none", which can equal no hexadecimal string, so a comparison fails
// instead of dereferencing null. The inner call is the overload for bytes.
std::string to_hex(const ECPOINT* point) {
  const Owned<BUFFER> octets{ECPOINT_point2bin(point, PointForm::uncompressed)};
  return octets ? to_hex(octets->bytes()) : "none";
}

}  // namespace tarnwell
