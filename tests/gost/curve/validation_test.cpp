/*
 * Checks curve definitions and public points with the validation calls and compares the complete
 * error queue after most refusals. take_errors hands over the queued entries and leaves the queue
 * empty, so a test that expects a refusal has to collect them before the next comparison. The
 * refusal cases change a value of a definition that passes otherwise, and each builds its own
 * curve from the changed copy. The last test separates the two levels of the public key check: its
 * final argument is 1 for the check that includes the order of the point and 0 for the one without
 * it.
 */
#include "gost/curve/validation.h"

#include <gtest/gtest.h>

#include "gost/curve/modular.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

const Errors invalid_key{{75, 128, 12}, {75, 128, 75}};
const Errors invalid_curve{{75, 158, 12}, {75, 130, 75}};

class CurveValidation : public testing::TestWithParam<int> {};

TEST_P(CurveValidation, PassesEveryBuiltInCurveOf256BitsOrMore) {
  const auto curve = make_curve(test_curves()[GetParam()].definition);
  // field_size counts octets, so 32 stands for the 256 bits of the test's name. Narrower curves
  // are not skipped: they have to fail with exactly the entries of invalid_curve.
  const bool is_wide_enough = curve->field_size() >= 32;
  EXPECT_EQ(ECURVE_gost_is_valid(curve.get()), is_wide_enough);
  EXPECT_EQ(take_errors(), is_wide_enough ? Errors{} : invalid_curve);
}

// Range leaves out its end, so the indices are 0 to 18; a longer table of curves needs a higher
// bound here.
INSTANTIATE_TEST_SUITE_P(Curves, CurveValidation, testing::Range(0, 19));

TEST(Validation, WritesThePointCountAndTheInvariant) {
  const KnownAnswer published = known_answers("curves.txt", "id-tc26-gost-3410-2012-256-paramSetA").front();
  ECURVE_DEF definition = *ECGOST_get_gost3410_2012_256_paramSetA();
  // The zeros make the comparisons below meaningful: the published numbers can only have come from
  // the check, which writes them into the curve.
  definition.m = definition.J = "00";
  const auto curve = make_curve(&definition);

  ASSERT_TRUE(ECURVE_gost_is_valid(curve.get()));
  EXPECT_EQ(::BN_cmp(curve->m(), number(published.text("m")).get()), 0);
  EXPECT_EQ(::BN_cmp(curve->J(), number(published.text("j")).get()), 0);
}

TEST(Validation, RefusesACurveThatBreaksOneCondition) {
  const ECURVE_DEF& good = *ECGOST_get_gost256test();
  // Each pair names a field and the value that replaces it. Adding p to a leaves the curve the
  // same modulo p, so that case is about the range of a and not about the equation.
  const std::pair<const char * ECURVE_DEF::*, const char*> faults[] = {
      {&ECURVE_DEF::p, "8000000000000000000000000000000000000000000000000000000000000433"},
      {&ECURVE_DEF::q, "0180000000000000000000000000000003f2fb9e49b7c623fe50d6f44bb066e119"},  // 3q
      {&ECURVE_DEF::q, ECGOST_get_cp256b()->q},
      {&ECURVE_DEF::base_point, "00"},
      {&ECURVE_DEF::m, good.p},
      {&ECURVE_DEF::a, "8000000000000000000000000000000000000000000000000000000000000438"},  // a + p
  };
  for (const auto& [member, value] : faults) {
    // A fresh copy for each case keeps the faults from adding up.
    ECURVE_DEF definition = good;
    definition.*member = value;
    EXPECT_FALSE(ECURVE_gost_is_valid(make_curve(&definition).get())) << value;
    EXPECT_EQ(take_errors(), invalid_curve) << value;
  }

  // secp256k1 (SEC 2) has a = 0, so J = 0, which is tested only when the curve has a J.
  ECURVE_DEF koblitz{.p = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f",
                     .a = "00",
                     .b = "07",
                     .base_point = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798",
                     .q = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"};
  EXPECT_TRUE(ECURVE_gost_is_valid(make_curve(&koblitz).get()));
  koblitz.J = "00";
  EXPECT_FALSE(ECURVE_gost_is_valid(make_curve(&koblitz).get()));

  // The point (0, 1) has order 3 on y^2 = x^3 + 1, and this p is 1 modulo 3.
  const ECURVE_DEF embeddable{.p = koblitz.p, .a = "00", .b = "01", .base_point = "0401", .q = "03"};
  EXPECT_FALSE(ECURVE_gost_is_valid(make_curve(&embeddable).get()));
}

TEST(Validation, APublicKeyMustBeAFiniteReducedPointOfItsCurve) {
  for (const ECURVE_DEF* definition : {ECGOST_get_cp256b(), ecurve_default}) {
    const auto curve = make_curve(definition);
    const BIGNUM *x = curve->generator()->X(), *y = curve->generator()->Y();
    const auto is_valid = [&](Owned<BIGNUM> new_x, Owned<BIGNUM> new_y) {
      ECPOINT point{*curve};
      point.assign_affine(std::move(new_x), std::move(new_y));
      return ECURVE_is_pubkey_valid(&point, 1);
    };
    // The sum is left unreduced on purpose: x + p is the same residue as x, yet it has to be
    // refused as a coordinate.
    const auto plus = [](const BIGNUM* a, const BIGNUM* b) {
      Owned<BIGNUM> sum = new_number();
      ::BN_add(sum.get(), a, b);
      return sum;
    };

    EXPECT_TRUE(is_valid(copy_of(x), copy_of(y)));
    // p - y belongs to the negated generator, which is as good a public key as the generator
    // itself.
    EXPECT_TRUE(is_valid(copy_of(x), Modulo{curve->p()}.difference(curve->p(), y)));
    EXPECT_FALSE(is_valid(copy_of(x), plus(y, ::BN_value_one())));
    // A point off the curve puts one entry ahead of the two of invalid_key, which tells this
    // refusal from those for range and infinity below.
    EXPECT_EQ(take_errors(), (Errors{{75, 127, 75}, {75, 128, 12}, {75, 128, 75}}));
    EXPECT_FALSE(is_valid(plus(x, curve->p()), copy_of(y)));
    EXPECT_EQ(take_errors(), invalid_key);
    EXPECT_FALSE(is_valid(copy_of(x), plus(y, curve->p())));
    EXPECT_EQ(take_errors(), invalid_key);
    EXPECT_FALSE(is_valid(new_number(), new_number()));
    EXPECT_EQ(take_errors(), invalid_key);
  }

  // This generator has x = 0. It satisfies the equation, but as a public key it is refused even at
  // level 0.
  const auto cryptopro_c = make_curve(ECGOST_get_cp256c());
  EXPECT_TRUE(ECPOINT_lies_on_curve(cryptopro_c->generator()));
  EXPECT_FALSE(ECURVE_is_pubkey_valid(cryptopro_c->generator(), 0));
  EXPECT_EQ(take_errors(), invalid_key);
  EXPECT_FALSE(ECURVE_is_pubkey_valid(nullptr, 0));
  EXPECT_EQ(take_errors(), (Errors{{75, 128, 75}}));
}

TEST(Validation, OnlyTheFullCheckSeesAWrongOrder) {
  for (ECURVE_DEF definition :
       {*ECGOST_get_gost3410_2012_256_paramSetA(), *ECGOST_get_gost3410_2012_512_paramSetC()}) {
    // Kept apart because the loop overwrites base_point, while the point under test must stay the
    // real generator in both rounds.
    const char* generator = definition.base_point;
    // Another base point takes the engine away.
    for (const char* base_point : {generator, "00"}) {
      definition.base_point = base_point;
      const auto curve = make_curve(&definition);
      EXPECT_TRUE(ECURVE_is_pubkey_valid(make_point(curve.get(), generator).get(), 1));

      const KnownAnswer points = points_outside_subgroup(curve.get());
      for (const std::string name : {"order_2", "order_4", "order_4q"}) {
        const auto point =
            make_point(curve.get(), "04" + points.text(name + "_x") + points.text(name + "_y"));
        EXPECT_FALSE(ECURVE_is_pubkey_valid(point.get(), 1)) << name;
        EXPECT_EQ(take_errors(), invalid_key);
        // Without the order check, the points of order 4 and 4q pass. The point of order 2 still
        // fails, for its zero y.
        EXPECT_EQ(ECURVE_is_pubkey_valid(point.get(), 0), name != "order_2") << "whose y is zero";
        // Only order_2 has left entries here; they must not reach the next comparison.
        take_errors();
      }
    }
  }
}

}  // namespace
}  // namespace tarnwell
