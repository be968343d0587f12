/*
 * Checks the built-in curve definitions and the life of the curves made from them. The values are
 * compared with published ones, and curves are looked up by id and NID, compared, shared between
 * threads and set again with other numbers. Much of it turns on one rule: engines and tables are
 * given by a curve's values, not by its NID. The tables come from a cache that
 * ECPOINT_FBW_cache_close empties, while reference counts keep a table or curve alive for those
 * still using it.
 */
#include "gost/curve/built_in.h"

#include <gtest/gtest.h>

#include <thread>

#include "frame/upcalls.h"
#include "gost/curve/arithmetic.h"
#include "gost/curve/validation.h"
#include "gost/selftest/suites.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

// A number that is absent equals nothing, not even zero.
bool equals(const BIGNUM* value, const std::string& hex) {
  return value != nullptr && ::BN_cmp(value, number(hex).get()) == 0;
}

// Leaves the cofactor unset, as the members after q are not given.
CurveNumbers numbers_of(const ECURVE_DEF& definition) {
  return {number(definition.p), number(definition.a), number(definition.b), number(definition.q)};
}

TEST(BuiltInCurves, HoldThePublishedValues) {
  // Pins the number of rows, so that a curve dropped from the list can't go unnoticed.
  ASSERT_EQ(test_curves().size(), 19U);
  for (const TestCurve& row : test_curves()) {
    const KnownAnswer published = row.published();
    SCOPED_TRACE(published.where);
    const auto curve = make_curve(row.definition);

    EXPECT_TRUE(equals(curve->p(), published.text("p")));
    EXPECT_TRUE(equals(curve->a(), published.text("a")));
    EXPECT_TRUE(equals(curve->b(), published.text("b")));
    EXPECT_TRUE(equals(curve->q(), published.text("q")));
    EXPECT_EQ(to_hex(curve->generator()), "04" + published.text("x") + published.text("y"));
    // Where a row has no cofactor the curve must report none, rather than some default. The same
    // goes for m, which only NID 373 has.
    EXPECT_TRUE(row.has_cofactor ? equals(curve->cofactor(), published.text("h")) : !curve->cofactor());
    EXPECT_TRUE(row.nid == 373 ? equals(curve->m(), published.text("m")) : !curve->m());
    EXPECT_EQ(number_of(curve->nid), row.nid);
    EXPECT_EQ(curve->generator()->table() != nullptr, row.has_table);
    EXPECT_EQ(curve->engine() != nullptr, std::string_view{row.section}.starts_with("id-"));
  }
}

TEST(BuiltInCurves, AreChosenById) {
  for (const TestCurve& row : test_curves()) {
    if (row.id == 0) continue;
    const Owned<ECURVE> curve{ECGOST_init(CurveId{row.id})};
    EXPECT_EQ(number_of(curve->nid), row.nid);
    // Several ids can share a NID, so the way back is not unique: ids up to 16 return to
    // themselves, and a higher one comes back as 11.
    EXPECT_EQ(number_of(ECGOST_nid2params(Nid{row.nid})), row.id <= 16 ? row.id : 11);
    EXPECT_EQ(ECURVE_cmp(curve.get(), make_curve(row.definition).get()), 0);
  }
  EXPECT_EQ(number_of(make_curve(nullptr)->nid), 191);

  for (const int id : {0, 18, 99}) {
    EXPECT_EQ(ECGOST_init(CurveId{id}), nullptr);
    EXPECT_EQ(last_error(), 13);
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(BuiltInCurves, CompareByValuesAlone) {
  const auto curve = make_curve(ECGOST_get_cp256a());
  const Owned<ECURVE> affine{
      ECURVE_init_ex(ECGOST_get_gost3410_2012_256_paramSetB(), CoordinateType::affine)};
  // The same numbers under another name and in another coordinate type still compare as equal.
  EXPECT_EQ(ECURVE_cmp(curve.get(), affine.get()), 0);

  // Replaces one value at a time, so each of the five must by itself be enough to make the curves
  // differ.
  for (const auto member :
       {&ECURVE_DEF::p, &ECURVE_DEF::a, &ECURVE_DEF::b, &ECURVE_DEF::base_point, &ECURVE_DEF::q}) {
    ECURVE_DEF changed = *ECGOST_get_cp256a();
    changed.*member = ECGOST_get_cp256b()->*member;
    const auto other = make_curve(&changed);
    EXPECT_EQ(ECURVE_cmp(curve.get(), other.get()), -1);

    // The NID is still that of CryptoPro A.
    EXPECT_EQ(other->engine(), nullptr);
    EXPECT_FALSE(other->generator()->table());
  }
}

TEST(BuiltInCurves, ShareATableThatOutlivesThemAndTheCache) {
  // The curve is a temporary and is gone after this statement; the table lives on through this
  // reference.
  const Shared<ECPOINT_FBW> table = make_curve(nullptr)->generator()->table();
  EXPECT_EQ(table->points.size(), 64U);
  const auto curve = make_curve(nullptr);
  EXPECT_EQ(curve->generator()->table(), table);

  ECPOINT_FBW_cache_close();
  // With the cache closed, the remaining holders are the variable table and the generator of
  // curve.
  EXPECT_EQ(table->references.value(), 2);
  EXPECT_FALSE(make_curve(nullptr)->generator()->table());
}

TEST(BuiltInCurves, AreMadeAndUsedByManyThreadsAtOnce) {
  const auto shared_curve = make_curve(ECGOST_get_secp128r1());
  // Declared after shared_curve so that it is destroyed first: a jthread joins in its destructor,
  // and the threads use that curve by reference.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (const ECURVE_DEF* definition : {ecurve_default, ECGOST_get_cp256a()}) {
        const auto curve = make_curve(definition);
        ECPOINT product{*curve->generator()};
        // The order times the generator is infinity, which gives a check that needs no stored
        // result.
        EXPECT_TRUE(ECPOINT_mul(&product, curve->q()) && ECPOINT_is_infinity(&product));
      }
      const Shared<ECURVE> curve = share(shared_curve.get());
      // All four threads may ask for a table on the same generator at the same moment.
      EXPECT_TRUE(ECPOINT_FBW_init(curve->generator()));
      EXPECT_TRUE(ECURVE_is_pubkey_valid(curve->generator(), 1));
    });
  }
}

TEST(BuiltInCurves, AChangedDefinitionFailsTheIntegrityCheck) {
  ASSERT_TRUE(ECGOST_check_data_integrity());
  flip_read_only_bit(&ECGOST_get_cp256xb()->nid);
  EXPECT_FALSE(TARNLIB_check_data_integrity());
  EXPECT_EQ(take_errors(), (Errors{{75, 156, 12}, {72, 104, 12}}));

  // Flipping the same bit again restores the definition, which other tests in the process also
  // read.
  flip_read_only_bit(&ECGOST_get_cp256xb()->nid);
  EXPECT_TRUE(ECGOST_check_data_integrity());
}

TEST(Curve, SetAgainKeepsNothingOfItsOldValues) {
  const auto curve = make_curve(ECGOST_get_gost3410_2012_512_paramSetTest());
  // The new curve has no engine, no m and no table, so whatever is found here would be left over
  // from the old one.
  ASSERT_TRUE(ECURVE_set(curve.get(), ECGOST_get_secp112r2()));
  EXPECT_EQ(curve->engine(), nullptr);
  EXPECT_EQ(curve->m(), nullptr);
  EXPECT_FALSE(curve->generator()->table());

  const ECURVE_DEF& cp256b = *ECGOST_get_cp256b();
  ASSERT_TRUE(ECURVE_set(curve.get(), ECGOST_get_cp256a()));
  ASSERT_TRUE(ECURVE_set_explicit(curve.get(), numbers_of(cp256b), from_hex(cp256b.base_point)));
  // Explicit numbers carry no name, so the NID of the previous curve must not survive. The engine
  // is still found, by comparing values.
  EXPECT_EQ(curve->nid, Nid::undef);
  EXPECT_EQ(curve->engine(), make_curve(&cp256b)->engine());
  EXPECT_FALSE(curve->generator()->table());

  // The encoding is compressed: 03 selects the odd y for x = 1. The x is that of the published
  // base point but y is the other root, and that alone rules out the engine.
  ASSERT_TRUE(
      ECURVE_set_explicit(curve.get(), numbers_of(cp256b), from_hex("03" + std::string(63, '0') + "1")));
  EXPECT_EQ(curve->engine(), nullptr) << "the base point is the negative of the published one";
}

TEST(Curve, ComputesItsCoefficientsFromJ) {
  ECURVE_DEF definition = *ECGOST_get_cp256a();
  definition.a = definition.b = "00";
  EXPECT_FALSE(make_curve(&definition));
  EXPECT_EQ(take_errors(), (Errors{{75, 103, 75}, {75, 142, 75}}));

  // 06c0 is 1728. The coefficients come from k = J / (1728 - J), and here the divisor is zero.
  definition.J = "06c0";
  EXPECT_FALSE(make_curve(&definition));
  EXPECT_EQ(take_errors(), (Errors{{75, 129, 75}, {75, 103, 75}, {75, 142, 75}}));

  // J = 864 gives k = 1.
  definition.J = "0360";
  const auto curve = make_curve(&definition);
  // With k = 1, a = 3k is 3 and b = 2k is 2.
  EXPECT_TRUE(equals(curve->a(), "03") && equals(curve->b(), "02"));
}

TEST(Curve, RefusesExplicitNumbersThatCannotWork) {
  const ECURVE_DEF& good = *ECGOST_get_secp112r2();
  // 257 hex digits are 1028 bits.
  const std::string huge(257, 'f');
  const std::pair<Owned<BIGNUM> CurveNumbers::*, std::string> faults[] = {
      {&CurveNumbers::p, "00"},   {&CurveNumbers::p, "01"},         {&CurveNumbers::p, "03"},
      {&CurveNumbers::p, "0100"}, {&CurveNumbers::p, "-07"},        {&CurveNumbers::p, huge},
      {&CurveNumbers::q, "00"},   {&CurveNumbers::q, "01"},         {&CurveNumbers::q, "-07"},
      {&CurveNumbers::q, huge},   {&CurveNumbers::cofactor, "-04"},
  };
  const auto curve = make_curve(nullptr);
  for (const auto& [member, value] : faults) {
    CurveNumbers numbers = numbers_of(good);
    numbers.*member = number(value);
    // The base point is infinity, which lies on every curve, so the refusal comes from the altered
    // number.
    EXPECT_FALSE(ECURVE_set_explicit(curve.get(), std::move(numbers), from_hex("00"))) << value;
  }
  EXPECT_FALSE(ECURVE_set_explicit(curve.get(), numbers_of(good), from_hex("0401")));
  // After all these refusals the curve still has its first values: a failed set changes nothing.
  EXPECT_EQ(ECURVE_cmp(curve.get(), make_curve(nullptr).get()), 0);
}

TEST(Curve, GivesTheDefaultTableOnlyToTheGenerator) {
  const Owned<ECURVE> curve{ECURVE_new(CoordinateType::projective)};
  ASSERT_TRUE(
      ECURVE_set_explicit(curve.get(), numbers_of(*ecurve_default), from_hex(ecurve_default->base_point)));
  // Lies on the same curve but has another value, so the default table would give wrong products
  // for it.
  ECPOINT doubled{*curve->generator()};
  ASSERT_TRUE(ECPOINT_add(&doubled, &doubled));

  EXPECT_EQ(ECPOINT_get_fbw(&doubled), nullptr);
  EXPECT_EQ(ECPOINT_get_fbw(make_curve(ECGOST_get_secp128r1())->generator()), nullptr);
  // The very same table object is expected, not an equal copy.
  EXPECT_EQ(ECPOINT_get_fbw(curve->generator()), make_curve(nullptr)->generator()->table().get());
}

TEST(Curve, FinishesItsMethodWithTheLastReference) {
  ECURVE_METHOD method = fbw_method;
  method.finish = [](void* count) { ++*static_cast<int*>(count); };
  int finished = 0;
  // There are now two references, and each of the two close calls below gives up one.
  ECURVE* curve = add_reference(ECGOST_ecurve_init(nullptr));
  ECURVE_set_method(curve, &method);
  // Finish receives this pointer, so the counter has to outlive the last reference.
  ECURVE_set_ex_data(curve, &finished);

  ECURVE_close(curve);
  EXPECT_EQ(finished, 0);
  ECGOST_ecurve_close(curve);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace tarnwell
