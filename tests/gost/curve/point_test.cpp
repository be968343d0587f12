/*
 * Exercises changes of point representation, modular square roots and inverses on numbers small
 * enough to check by hand. `toy_curve` builds curves modulo 23 or 15, on which points are set
 * directly or read from text and then compared, converted and written. The modular tests compare
 * roots with a brute-force search. Failures are also checked for the errors they report.
 */
#include "gost/curve/point.h"

#include <gtest/gtest.h>

#include "gost/curve/encoding.h"
#include "gost/curve/modular.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

/// y^2 = x^3 + x + b modulo p, with the base point (x, y) in two hexadecimal digits each.
Owned<ECURVE> toy_curve(const char* p, const char* b, const char* base_point) {
  const ECURVE_DEF definition{.p = p, .a = "01", .b = b, .base_point = base_point, .q = "07"};
  return make_curve(&definition);
}

TEST(Point, ChangesFormAndKeepsItsValue) {
  const auto curve = toy_curve("17", "01", "04030a");
  ECPOINT point{*curve};
  // The generator (3, 10) with Z = 2: X is 3 * 2^2 = 12 and Y is 10 * 2^3 = 80, which is 11 modulo
  // 23. Comparison must see through the scaling.
  point.assign(CoordinateType::projective, {new_number(3 * 4), new_number(10 * 8 % 23), new_number(2)});
  EXPECT_EQ(ECPOINT_cmp(&point, curve->generator()), 0);
  // (3, 13) is the opposite point, as 13 = 23 - 10, so equal x coordinates are not enough.
  EXPECT_EQ(ECPOINT_cmp(&point, make_point(curve.get(), "04030d").get()), -1);
  EXPECT_TRUE(::BN_is_word(Owned<BIGNUM>{ECPOINT_get_x(nullptr, &point)}.get(), 3));
  // Reading x has divided by Z^2 on the side; the point keeps its own coordinates.
  EXPECT_TRUE(::BN_is_word(point.Z(), 2));

  const auto context = new_number_context();
  const Owned<BN_MONT_CTX> mont{::BN_MONT_CTX_new()};
  ASSERT_TRUE(::BN_MONT_CTX_set(mont.get(), curve->p(), context.get()));
  ASSERT_TRUE(ECPOINT_to_montgomery(&point, mont.get(), context.get()));
  // Montgomery form holds 2 as 2R. With R = 2^64, which is 6 modulo 23, that is 12, so an
  // unchanged Z would mean no conversion.
  EXPECT_FALSE(::BN_is_word(point.Z(), 2));
  ASSERT_TRUE(ECPOINT_from_montgomery(&point, mont.get(), context.get()));

  // Needs plain numbers, hence the conversion back just before. Z becomes 1, but the type stays
  // projective.
  ASSERT_TRUE(ECPOINT_normalize(&point));
  EXPECT_EQ(point.type(), CoordinateType::projective);
  EXPECT_TRUE(::BN_is_word(point.X(), 3) && ::BN_is_word(point.Y(), 10) && ::BN_is_one(point.Z()));
}

TEST(Point, AffineInfinityStaysOffTheCurveWhenBIsZero) {
  for (const std::string b : {"01", "00"}) {
    const auto curve = toy_curve("17", b.c_str(), "00");
    const auto point = make_point(curve.get(), "00");
    EXPECT_EQ(ECPOINT_get_x(nullptr, point.get()), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{75, 113, 75}}));

    const Owned<BUFFER> written{CP_ECPOINT_point2bin(point.get())};
    // An affine infinity needs a pair off the curve. (0, 0) will do for b = 1, but it solves y^2 =
    // x^3 + x, so for b = 0 the pair is (0, 1), which does not.
    EXPECT_EQ(to_hex(written->bytes()), b == "00" ? "0001" : "0000");
    EXPECT_TRUE(ECPOINT_is_infinity(point.get()));
    EXPECT_TRUE(ECPOINT_to_projective(point.get()) && ::BN_is_zero(point->Z()));
    // The same input is infinity for b = 1 and an ordinary point of the curve for b = 0.
    EXPECT_EQ(ECPOINT_is_infinity(make_point(curve.get(), "040000").get()), b != "00");
  }
}

TEST(Point, HasNoAffineFormWhenZDividesACompositeP) {
  const auto curve = toy_curve("0f", "01", "00");
  ECPOINT point{*curve};
  // Z = 5 shares a factor with 15 and has no inverse, so the point cannot even be compared with
  // itself.
  point.assign(CoordinateType::projective, {new_number(1), new_number(1), new_number(5)});
  EXPECT_EQ(ECPOINT_cmp(&point, &point), -1);
  EXPECT_EQ(ECPOINT_point2bin(&point, PointForm::uncompressed), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{75, 112, 75}, {75, 118, 75}}));
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(Modular, SquareRootsAreTrueAndFoundForEveryResidueOfAPrime) {
  const auto y = new_number();
  // Primes of each class modulo 8, one with 2^8 dividing p - 1, and composites, among them squares.
  for (const int p : {19, 23, 29, 41, 257, 9, 15, 65, 289}) {
    const bool is_prime = p != 9 && p != 15 && p != 65 && p != 289;
    for (int a = 0; a < std::min(p, 42); ++a) {
      for (const int ybit : {0, 1}) {
        // Steps through numbers of the wanted parity and ends at p or above if none is a root. For
        // a = 2 modulo 23 it finds 5 when ybit is 1 and 18 when it is 0. An odd root of 0 does not
        // exist for a prime.
        int root = ybit;
        while (root < p && root * root % p != a) root += 2;
        const int found = BN_mod_sqrt_odd(y.get(), new_number(a).get(), new_number(p).get(), ybit);
        const int value = static_cast<int>(::BN_get_word(y.get()));
        SCOPED_TRACE(testing::Message{} << a << " modulo " << p);
        // What is returned must be a true root of the right parity, for composites too; on failure
        // y is set to 0.
        EXPECT_TRUE(found ? value < p && value * value % p == a && value % 2 == ybit : value == 0);
        // For a composite a root may be missed, so finding one is required for primes alone.
        EXPECT_TRUE(!is_prime || found == (root < p));
        EXPECT_EQ(take_errors(), (found ? Errors{} : Errors{{3, 121, 3}}));
      }
    }
  }
  // Both have the even root 2, since 27 is 4 modulo 23, yet an even modulus and a number not below
  // p are refused.
  EXPECT_FALSE(BN_mod_sqrt_odd(y.get(), new_number(4).get(), new_number(16).get(), 0));
  EXPECT_FALSE(BN_mod_sqrt_odd(y.get(), new_number(27).get(), new_number(23).get(), 0));
}

TEST(Modular, AnInverseExistsOnlyForCoprimeNumbers) {
  const auto n = new_number(15);
  // 7 * 13 = 91 = 6 * 15 + 1. A null first argument makes the function create the result, which
  // the caller then owns.
  EXPECT_TRUE(::BN_is_word(
      Owned<BIGNUM>{BN_mod_binary_inverse(nullptr, new_number(7).get(), n.get(), nullptr)}.get(), 13));
  // 6 and 15 share the factor 3, and 0 shares all of 15; both give null, so there is nothing to
  // free.
  EXPECT_EQ(BN_mod_binary_inverse(nullptr, new_number(6).get(), n.get(), nullptr), nullptr);
  EXPECT_EQ(BN_mod_binary_inverse(nullptr, new_number().get(), n.get(), nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{3, 140, 108}, {3, 140, 12}}));
}

}  // namespace
}  // namespace tarnwell
