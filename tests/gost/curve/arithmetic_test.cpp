/*
 * Compares each way of multiplying and adding points with libcrypto's generic curve code, on
 * curves with and without an engine or a precomputed table. Results are compared as hex encodings,
 * so the internal coordinates don't matter. The later tests cover when a point's table is kept or
 * released, and which errors are queued when a curve or point lacks what an operation needs.
 */
#include "gost/curve/arithmetic.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>

#include <functional>

#include "frame/upcalls.h"
#include "gost/curve/encoding.h"
#include "gost/curve/modular.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// k * point by libcrypto's generic curve code, which is told no order and so reduces nothing.
std::string reference_product(const ECPOINT* point, const BIGNUM* k) {
  const ECURVE& curve = *point->curve();
  const std::unique_ptr<EC_GROUP, decltype(&::EC_GROUP_free)> group{
      ::EC_GROUP_new_curve_GFp(curve.p(), curve.a(), curve.b(), nullptr), ::EC_GROUP_free};
  const std::unique_ptr<EC_POINT, decltype(&::EC_POINT_free)> value{
      ::EC_POINT_hex2point(group.get(), to_hex(point).c_str(), nullptr, nullptr), ::EC_POINT_free};
  EXPECT_TRUE(::EC_POINT_mul(group.get(), value.get(), nullptr, value.get(), k, nullptr));

  Bytes octets(1 + 2 * curve.field_size());
  // Infinity is encoded as the single octet 00, so the buffer is cut to the length actually
  // written.
  octets.resize(::EC_POINT_point2oct(group.get(), value.get(), POINT_CONVERSION_UNCOMPRESSED, octets.data(),
                                     octets.size(), nullptr));
  return to_hex(octets);
}

void expect_right_products(const ECPOINT* point, const std::vector<Owned<BIGNUM>>& scalars) {
  // Works on a copy, because ECPOINT_mul_FBW fails on a point without a table and the caller's
  // point should stay as it is.
  ECPOINT with_table{*point};
  ASSERT_TRUE(ECPOINT_FBW_init(&with_table));
  for (const auto& k : scalars) {
    const std::string expected = reference_product(point, k.get());
    for (const auto multiply : {ECPOINT_mul_wNAF, ECPOINT_mul_bNAF, ECPOINT_mul_FBW}) {
      // The product overwrites its operand, so each method starts from a fresh copy.
      ECPOINT product{with_table};
      ASSERT_TRUE(multiply(&product, k.get()));
      EXPECT_EQ(to_hex(&product), expected) << "scalar " << &k - scalars.data();
      EXPECT_EQ(product.type(), CoordinateType::projective);
      // The table belonged to the old value and would give wrong products if it stayed with the
      // new one.
      EXPECT_FALSE(product.table());
    }
  }
}

/// 0, 1, 2, q - 1, q, a random one, and one wider than any table or engine.
std::vector<Owned<BIGNUM>> scalars_for(const ECURVE& curve, TestRandom& random) {
  std::vector<Owned<BIGNUM>> scalars;
  for (const BN_ULONG small : {0, 1, 2}) scalars.push_back(new_number(small));
  // Reducing -1 modulo q gives q - 1.
  scalars.push_back(Modulo{curve.q()}.reduced(number("-01").get()));
  scalars.push_back(copy_of(curve.q()));
  scalars.push_back(number_from_be(random.bytes(curve.order_size())));
  scalars.push_back(number_from_be(random.bytes(curve.order_size() + 2)));
  return scalars;
}

// The parameter is an index into test_curves().
class Multiplications : public testing::TestWithParam<int> {};

TEST_P(Multiplications, AgreeWithLibcryptoWithAndWithoutTheCache) {
  TestRandom random(GetParam());
  const ECURVE_DEF* definition = test_curves()[GetParam()].definition;
  const auto cached = make_curve(definition);
  expect_right_products(cached->generator(), scalars_for(*cached, random));

  // Curves made after the cache is closed get no table, so mul_fixed below has to manage without
  // one.
  ECPOINT_FBW_cache_close();
  const auto curve = make_curve(definition);
  const auto k = number_from_be(random.bytes(curve->order_size()));
  ECPOINT point{*curve->generator()};
  ASSERT_TRUE(curve->method->mul_fixed(&point, k.get()));
  EXPECT_EQ(to_hex(&point), reference_product(curve->generator(), k.get()));

  ASSERT_TRUE(curve->method->add(&point, curve->generator()));  // So that Z is not 1.
  expect_right_products(&point, scalars_for(*curve, random));
}

// Each distinct set of values.
INSTANTIATE_TEST_SUITE_P(Curves, Multiplications,
                         testing::Values(0, 1, 2, 3, 4, 5, 6, 9, 13, 14, 15, 16, 17, 18));

TEST(Arithmetic, MultipliesPointsOutsideTheSubgroupWithAndWithoutAnEngine) {
  ECURVE_DEF without_engine = *ECGOST_get_gost3410_2012_256_paramSetA();
  // Engines are matched by the curve's values, base point included. Replacing it with infinity
  // therefore leaves the same curve without an engine.
  without_engine.base_point = "00";
  TestRandom random;
  for (const ECURVE_DEF* definition :
       {ECGOST_get_gost3410_2012_256_paramSetA(), &std::as_const(without_engine)}) {
    const auto curve = make_curve(definition);
    const KnownAnswer points = points_outside_subgroup(curve.get());
    // For these points a scalar must not be reduced modulo q: q times a point of order 4q is a
    // point of order 4, not infinity. The small orders also make equal, opposite and infinite
    // operands turn up inside the multiplication.
    for (const std::string name : {"order_2", "order_4", "order_4q"}) {
      SCOPED_TRACE(name);
      const auto point = make_point(curve.get(), "04" + points.text(name + "_x") + points.text(name + "_y"));
      expect_right_products(point.get(), scalars_for(*curve, random));
    }
    expect_right_products(make_point(curve.get(), "00").get(), scalars_for(*curve, random));
  }
}

TEST(Arithmetic, AddsEqualOppositeAndInfinitePoints) {
  const auto curve = make_curve(ECGOST_get_secp112r2());
  const ECPOINT* base = curve->generator();
  const auto multiple = [&](const BIGNUM* k) { return make_point(curve.get(), reference_product(base, k)); };
  // Takes its first operand by value, so the generator isn't changed by the additions.
  const auto sum = [](ECPOINT a, const ECPOINT* b) { return ECPOINT_add(&a, b) ? to_hex(&a) : "failed"; };
  const auto infinity = make_point(curve.get(), "00");

  // Equal operands need the doubling formula, since the slope of the ordinary addition would be 0
  // / 0. The opposite pair below must give infinity instead.
  EXPECT_EQ(sum(*base, base), to_hex(multiple(new_number(2).get()).get()));
  EXPECT_EQ(sum(*base, multiple(new_number(6).get()).get()), to_hex(multiple(new_number(7).get()).get()));
  EXPECT_EQ(sum(*base, multiple(number("-01").get()).get()), "00");
  EXPECT_EQ(sum(*base, infinity.get()), to_hex(base));
  EXPECT_EQ(sum(*infinity, base), to_hex(base));
}

TEST(Arithmetic, EveryChangeOfValueAndNoChangeOfFormReleasesTheTable) {
  const auto curve = make_curve(nullptr);
  const auto other = make_point(curve.get(), "0205");
  const Bytes octets = from_hex(to_hex(other.get()));
  const std::function<bool(ECPOINT*)> changes[] = {
      [&](ECPOINT* point) { return ECPOINT_copy(point, other.get()); },
      [&](ECPOINT* point) { return ECPOINT_add(point, other.get()); },
      [&](ECPOINT* point) { return ECPOINT_set_infinity(point); },
      [&](ECPOINT* point) { return ECPOINT_derive(point, curve.get(), 0); },
      [&](ECPOINT* point) { return ECPOINT_hex2point(&point, "0205", curve.get()); },
      [&](ECPOINT* point) { return ECPOINT_bin2point(&point, octets.data(), 65, curve.get()); },
      [&](ECPOINT* point) { return CP_ECPOINT_bin2point(&point, octets.data(), 64, curve.get()); },
  };
  for (const auto& change : changes) {
    ECPOINT point{*curve->generator()};
    // These three change only the coordinates, not the point they stand for, so the table still
    // fits.
    ASSERT_TRUE(ECPOINT_to_affine(&point) && ECPOINT_to_projective(&point) && ECPOINT_normalize(&point));
    ASSERT_TRUE(point.table());
    EXPECT_TRUE(change(&point));
    EXPECT_FALSE(point.table()) << "change " << &change - changes;
  }

  const auto foreign_curve = make_curve(ECGOST_get_secp128r1());
  ECPOINT foreign{*foreign_curve};
  // A copy takes the table along only if the destination lies on an equal curve. The foreign point
  // gets the value without it.
  ASSERT_TRUE(ECPOINT_copy(&foreign, curve->generator()) && ECPOINT_copy(other.get(), curve->generator()));
  EXPECT_FALSE(foreign.table());
  EXPECT_TRUE(other->table());
}

TEST(Arithmetic, FailsWithoutWhatItNeeds) {
  const auto two = new_number(2);
  const Owned<ECURVE> empty{ECURVE_new(CoordinateType::projective)};
  const Owned<ECURVE> affine{ECURVE_init_ex(ECGOST_get_gost256test(), CoordinateType::affine)};
  const auto curve = make_curve(ECGOST_get_gost256test());
  // Three different lacks: a curve without numbers, a curve with affine coordinates, and a
  // generator that has no table.
  ECPOINT on_empty{*empty};
  ECPOINT on_affine{*affine->generator()};
  ECPOINT point{*curve->generator()};

  EXPECT_FALSE(ECPOINT_mul(&on_empty, two.get()));
  EXPECT_FALSE(ECPOINT_mul_bNAF(&on_affine, two.get()));
  EXPECT_FALSE(ECPOINT_mul_fixed(&point, number("-02").get()));
  // Each of the three calls queues the same single entry. Take_errors empties the queue, so the
  // checks that follow start afresh.
  EXPECT_EQ(take_errors(), Errors(3, {75, 124, 75}));
  EXPECT_FALSE(ECPOINT_mul_FBW(&point, two.get()));
  EXPECT_EQ(take_errors(), (Errors{{75, 124, 12}, {75, 124, 75}}));
  EXPECT_FALSE(ECPOINT_FBW_init(&on_empty));
  EXPECT_EQ(take_errors(), (Errors{{75, 124, 75}, {75, 109, 75}}));
  EXPECT_FALSE(ECPOINT_add(&on_empty, &on_empty));
  EXPECT_EQ(take_errors(), (Errors{{75, 123, 75}}));
}

}  // namespace
}  // namespace tarnwell
