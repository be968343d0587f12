/*
 * Compares the fixed-width curve engine with libcrypto on every curve in `engine_curves`.
 * Published values from curves.txt select an engine through `CurveEngine::find`, and an `Oracle`
 * built from the same values computes the expected points, while `Integer` gives the expected
 * scalars. Inputs are chosen around the places where addition formulas, carries and table look-ups
 * have special cases. Further tests cover points outside the prime-order subgroup, threads that
 * start together, and secrets left behind on the stack.
 */
#include "gost/curve/engine/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "gost/curve/engine/integer.h"

#include <openssl/ec.h>

namespace tarnwell {
namespace {

FixedNumber fixed(const Integer& number) { return number.as<FixedNumber>(); }

FixedPoint point_in(const KnownAnswer& record, const std::string& prefix = {}) {
  return {fixed(integer_in(record, prefix + 'x')), fixed(integer_in(record, prefix + 'y'))};
}

CurveValues values_in(const KnownAnswer& record) {
  const auto value = [&](const char* name) { return fixed(integer_in(record, name)); };
  return {value("p"), value("a"), value("b"), value("q"), point_in(record)};
}

/// libcrypto's generic curve code. It is told no generator and no order, so it reduces no multiplier.
class Oracle {
 public:
  // With no order set, a multiplier such as q + 1 or 2q is applied as it stands, which the tests
  // on points outside the subgroup rely on.
  explicit Oracle(const CurveValues& values)
      : group_{::EC_GROUP_new_curve_GFp(Integer::of(values.p).get(), Integer::of(values.a).get(),
                                        Integer::of(values.b).get(), nullptr),
               ::EC_GROUP_free} {}

  FixedPoint multiply(const Integer& k, const FixedPoint& point) const {
    // A new point serves only as the place for the result; the null third argument leaves out the
    // generator's term.
    const Point product = point_of({});
    completed(::EC_POINT_mul(group_.get(), product.get(), nullptr, point_of(point).get(), k.get(), nullptr));
    return fixed_of(product);
  }

  FixedPoint add(const FixedPoint& a, const FixedPoint& b) const {
    const Point sum = point_of(a);
    completed(::EC_POINT_add(group_.get(), sum.get(), sum.get(), point_of(b).get(), nullptr));
    return fixed_of(sum);
  }

 private:
  using Point = std::shared_ptr<EC_POINT>;

  Point point_of(const FixedPoint& from) const {
    const Point point{::EC_POINT_new(group_.get()), ::EC_POINT_free};
    // The pair (0, 0) stands for infinity on both sides of the comparison, so it must not be
    // passed on as coordinates; `fixed_of` makes the reverse translation.
    if (from == FixedPoint{}) return point;
    completed(::EC_POINT_set_affine_coordinates(group_.get(), point.get(), Integer::of(from.x).get(),
                                                Integer::of(from.y).get(), nullptr));
    return point;
  }

  FixedPoint fixed_of(const Point& point) const {
    if (::EC_POINT_is_at_infinity(group_.get(), point.get()) == 1) return {};
    Owned<BIGNUM> x = new_number(), y = new_number();
    completed(::EC_POINT_get_affine_coordinates(group_.get(), point.get(), x.get(), y.get(), nullptr));
    return {fixed(Integer{std::move(x)}), fixed(Integer{std::move(y)})};
  }

  std::shared_ptr<EC_GROUP> group_;
};

class Engine : public testing::TestWithParam<std::string> {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies may use `engine` without
  // a null check.
  void SetUp() override { ASSERT_NE(engine, nullptr); }

  Integer random_number() { return random_integer(random, bits); }

  // Runs one product through each entry point that can compute it. `combine_public(u1, u2, point)`
  // yields u1 * base + u2 * point, so an empty first scalar leaves the product with `point`, and
  // an empty second one the product with the base.
  void check_products(const Integer& k, const FixedPoint& point, const FixedPoint& expected) const {
    EXPECT_TRUE(engine->multiply(fixed(k), point) == expected) << k;
    EXPECT_TRUE(engine->combine_public({}, fixed(k), point) == expected) << k;
    if (point != base) return;
    EXPECT_TRUE(engine->multiply_base(fixed(k)) == expected) << k;
    EXPECT_TRUE(engine->combine_public(fixed(k), {}, point) == expected) << k;
  }

  // Must stay the first member: the width, numbers, base point, engine and oracle below are
  // initialised from it, in order of declaration.
  const KnownAnswer curve = known_answers("curves.txt", GetParam()).front();
  const int bits = curve.bytes("p").size() * 8;
  const Integer p = integer_in(curve, "p");
  const Integer q = integer_in(curve, "q");
  const FixedPoint base = point_in(curve);
  const CurveEngine* const engine = CurveEngine::find(values_in(curve));
  const Oracle oracle{values_in(curve)};
  TestRandom random;
};

std::string name_of(const testing::TestParamInfo<std::string>& info) {
  // GoogleTest allows letters, digits and underscores in these names, so
  // id-tc26-gost-3410-12-512-paramSetA becomes tc26_gost_3410_12_512_paramSetA.
  std::string name = info.param.substr(std::strlen("id-"));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(, Engine, testing::ValuesIn(engine_curves), name_of);

TEST_P(Engine, MultipliesAsLibcryptoDoes) {
  const FixedPoint other = oracle.multiply(random_number(), base);
  // Gives 0 and 1, three values around 2^64, and 2^bits - 1. The last exceeds q, so multipliers
  // need not arrive reduced.
  for (const Integer& k : next_to({0, Integer::two_to(64), Integer::two_to(bits)}, 1, bits)) {
    check_products(k, base, oracle.multiply(k, base));
  }
  // Base and another point take turns, each time with a new multiplier, so anything kept for one
  // must not leak into the product of the other. Infinity must stay infinity.
  for (const FixedPoint& point : {base, other, base, other, FixedPoint{}}) {
    const Integer k = random_number();
    check_products(k, point, oracle.multiply(k, point));
  }
}

TEST_P(Engine, AddsEqualAndOppositePointsInsideAMultiplication) {
  // From the top down, a sum meets its last digit d, or -d, for k = q + 2d and for k = q.
  FixedPoint expected = oracle.multiply(q - 32, base);
  for (const Integer& k : next_to({q}, 32, bits)) {
    EXPECT_TRUE(engine->multiply(fixed(k), base) == expected) << k;
    if (k >= q - 1 && k <= q + 1) check_products(k, base, expected);
    // Advances once for each k, which works because `next_to` returns consecutive numbers from q -
    // 32 upwards; a gap would shift all later expectations.
    expected = oracle.add(expected, base);
  }

  // From the bottom up, it meets its last term t for k = 2t modulo q.
  for (unsigned digit = 1; digit <= 4; ++digit) {
    // For 256 bits the exponent is 255 + 1, so digit 3 means a last term t of 3 * 2^255 and a
    // multiplier of 2t. The other terms then add up to t modulo q, and the last addition meets two
    // equal points.
    const Integer twice_term = Integer::two_to(bits / 5 * 5 + 1) * digit;
    expected = oracle.multiply(twice_term, base);
    // Tries each representative of the residue below 2^bits; one expected point serves them all
    // because the base has order q.
    for (Integer k = twice_term % q; k < Integer::two_to(bits); k = k + q) check_products(k, base, expected);
  }
}

TEST_P(Engine, CombinesTwoProductsEvenWhenTheyAreEqualOrOpposite) {
  const Integer d = random_number() % q, u2 = random_number() % q;
  const FixedPoint key = oracle.multiply(d, base);
  // Since key = d * base, u1 = d * u2 makes the two products equal and q - d * u2 makes them
  // cancel to infinity. The random u1 may exceed q.
  for (const Integer& u1 : {random_number(), d * u2 % q, q - d * u2 % q, Integer{0}}) {
    EXPECT_TRUE(engine->combine_public(fixed(u1), fixed(u2), key) == oracle.multiply((u1 + d * u2) % q, base))
        << u1;
  }
  EXPECT_TRUE(engine->combine_public({1}, {1}, base) == oracle.add(base, base));
}

TEST_P(Engine, ComputesModuloQAsLibcryptoDoes) {
  // Goes up to 512 bits on the 256-bit curves too, since `reduce` must take a number twice as wide
  // as q.
  std::vector<Integer> numbers = next_to({0, q, q * 2, Integer::two_to(256), Integer::two_to(512)}, 1, 512);
  numbers.insert(numbers.end(), {random_number(), random_integer(random, 512)});
  for (const Integer& number : numbers) {
    SCOPED_TRACE(number);
    const Integer a = number % q, b = random_number() % q;
    EXPECT_EQ(engine->reduce(fixed(number)), fixed(a));
    EXPECT_EQ(engine->negate_scalar(fixed(a)), fixed((q - a) % q));
    EXPECT_EQ(engine->add_scalars(fixed(a), fixed(b)), fixed((a + b) % q));
    EXPECT_EQ(engine->multiply_scalars(fixed(a), fixed(b)), fixed(a * b % q));
    // Zero has no inverse, so the expected product for a = 0 is 0 and not 1.
    EXPECT_EQ(engine->multiply_scalars(fixed(a), engine->invert_scalar(fixed(a))), fixed(a == 0 ? 0 : 1));
  }
}

TEST_P(Engine, KnowsItsCurveAndItsPoints) {
  const Integer x = Integer::of(base.x), y = Integer::of(base.y);
  EXPECT_TRUE(engine->contains(base));
  EXPECT_TRUE(engine->contains({base.x, fixed(p - y)}));
  EXPECT_TRUE(engine->in_subgroup_public(base));
  // Infinity is not counted as a point with coordinates here, although `in_subgroup_public`
  // accepts it further down.
  EXPECT_FALSE(engine->contains({}));
  EXPECT_FALSE(engine->contains({base.x, fixed(y + 1)}));
  // x + p satisfies the equation modulo p, and x + 2^bits looks like x once the high part is
  // dropped; both must be refused as out of range.
  for (const Integer& excess : {p, Integer::two_to(bits)}) {
    const auto fits = [](const Integer& number) { return number < Integer::two_to(512); };
    // `fits` has to come first: `fixed` throws for a number wider than its array, and a sum of
    // 2^512 or more has no encoding to try.
    EXPECT_FALSE(fits(x + excess) && engine->contains({fixed(x + excess), base.y}));
    EXPECT_FALSE(fits(y + excess) && engine->contains({base.x, fixed(y + excess)}));
  }

  CurveValues values = values_in(curve);
  for (FixedNumber* value : {&values.p, &values.a, &values.b, &values.q, &values.base.x, &values.base.y}) {
    // Flips one bit at the top end, far above the value on a 256-bit curve, so the look-up must
    // compare the whole width. The second flip restores the number before the next one is changed.
    value->back() ^= 1;
    EXPECT_EQ(CurveEngine::find(values), nullptr);
    value->back() ^= 1;
  }
}

// A type of its own, so that the tests below run on just these two curves, whose group order is
// 4q.
class EngineWithCofactor : public Engine {};
INSTANTIATE_TEST_SUITE_P(, EngineWithCofactor,
                         testing::Values("id-tc26-gost-3410-2012-256-paramSetA",
                                         "id-tc26-gost-3410-2012-512-paramSetC"),
                         name_of);

TEST_P(EngineWithCofactor, HandlesPointsOutsideTheSubgroup) {
  const KnownAnswer outside = known_answers("curves.txt", "points outside the subgroup")[bits == 256 ? 0 : 1];
  for (const char* order : {"order_2_", "order_4_", "order_4q_"}) {
    SCOPED_TRACE(order);
    const FixedPoint point = point_in(outside, order);
    EXPECT_TRUE(engine->contains(point));
    EXPECT_FALSE(engine->in_subgroup_public(point));
    // Reducing k modulo q would be wrong here: q is odd, so q times a point of order 2 is that
    // point again, not infinity.
    for (const Integer& k :
         {Integer{0}, Integer{1}, Integer{2}, Integer{3}, Integer{4}, q, q * 2, q - 1, random_number()}) {
      check_products(k, point, oracle.multiply(k, point));
    }
    EXPECT_TRUE(engine->combine_public({1}, {1}, point) == oracle.add(base, point));
  }

  // The multiples of a point of order 4q lie in each of the four cosets in turn.
  const FixedPoint step = point_in(outside, "order_4q_");
  FixedPoint multiple;
  for (int i = 0; i < 64; ++i, multiple = oracle.add(multiple, step)) {
    // q * (i * step) is infinity exactly when 4 divides i, so i = 0, 4, 8 lie in the subgroup and
    // the three between them do not.
    EXPECT_EQ(engine->in_subgroup_public(multiple), i % 4 == 0) << i;
  }
}

TEST_P(EngineWithCofactor, BuildsOneTableForThreadsThatStartTogether) {
  const Integer k = random_number();
  const FixedPoint expected = oracle.multiply(k, base);
  // Declared after `k` and `expected`, which the threads hold by reference: the vector is
  // destroyed first, and each jthread joins as it goes.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] { EXPECT_TRUE(engine->multiply_base(fixed(k)) == expected); });
  }
}

// The sanitizers lay frames out in their own way.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

using DeadStack = std::array<uint8_t, 64 * 1024>;

/// Copies what earlier calls have left below the caller's frame, and zeroes it.
[[gnu::noinline]] void take_dead_stack(DeadStack& copy) {
  DeadStack stack;
  // Tells the compiler that the array has been written, so it must read the real memory instead of
  // treating the bytes as undefined. Staying out of line puts this frame where the finished
  // operation had its own.
  asm volatile("" : "=m"(stack));
  copy = stack;
  wipe(stack);
}

/// Whether the stack that `operation` leaves behind depends on the secret.
bool leaves_trace(const std::function<void(const FixedNumber&)>& operation, const Integer& a,
                  const Integer& b) {
  std::vector<DeadStack> stacks(3);
  // Runs two and three differ in the secret alone, so those are the ones compared; the first run's
  // stack is stored but not used.
  const std::array secrets{fixed(a), fixed(a), fixed(b)};  // The first run builds the tables.
  // Static storage keeps both the secret and the captured copy out of the stack area being
  // examined.
  static FixedNumber secret;
  static DeadStack stack;
  for (size_t i = 0; i < secrets.size(); ++i) {
    secret = secrets[i];
    // Clears the area first, so that the second capture holds what `operation` wrote and nothing
    // older.
    take_dead_stack(stack);
    operation(secret);
    take_dead_stack(stack);
    stacks[i] = stack;
  }
  return stacks[1] != stacks[2];
}

TEST_P(Engine, LeavesNothingOfASecretOnTheStack) {
  const Integer a = random_number() % q, b = random_number() % q;
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->multiply_base(k); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->multiply(k, base); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->reduce(k); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->add_scalars(k, k); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->negate_scalar(k); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->multiply_scalars(k, k); }, a, b));
  EXPECT_FALSE(leaves_trace([&](auto& k) { engine->invert_scalar(k); }, a, b));
  // The control case: this function is for public input, and its trace proves that the method can
  // detect one.
  EXPECT_TRUE(leaves_trace([&](auto& k) { engine->combine_public({}, k, base); }, a, b));
}

#endif

}  // namespace
}  // namespace tarnwell
