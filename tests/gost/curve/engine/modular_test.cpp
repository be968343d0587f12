/*
 * Checks the engine's modular arithmetic against `Integer` for the moduli of the supported curves.
 * `operands_below` builds numbers likely to trigger carries, `check_form` puts them in pairs
 * through one representation, and `check_inverses` multiplies each inverse back. The
 * representations share one checker, which is told the modulus, the limit for held values and the
 * factor between a number and its held form.
 */
#include "gost/curve/engine/modular.h"

#include <gtest/gtest.h>

#include <set>

#include "gost/curve/engine/integer.h"
#include "gost/curve/engine/inverse.h"

namespace tarnwell::engine {
namespace {

/// Every p and q of that width.
std::set<Integer> primes_of(int bits) {
  std::set<Integer> primes;
  for (const std::string& name : engine_curves) {
    const KnownAnswer curve = known_answers("curves.txt", name).front();
    // The width of p decides for both numbers; q may be shorter, as on the curves with cofactor 4.
    // The set keeps a modulus shared by several curves from being checked twice.
    if (std::ssize(curve.bytes("p")) * 8 == bits) {
      primes.insert({integer_in(curve, "p"), integer_in(curve, "q")});
    }
  }
  return primes;
}

/// Numbers next to 0, m and the limbs' boundaries, random ones, and ones with limbs of zeros and of ones.
template <size_t N>
std::vector<Integer> operands_below(const Integer& bound, const Integer& m) {
  constexpr int bits = N * limb_bits;
  // 2^bits - m is what remains when m is subtracted from a sum that has just overflowed, so its
  // neighbours sit at the edge of that correction.
  std::vector<Integer> landmarks{0, m, Integer::two_to(bits) - m, Integer::two_to(bits - 1)};
  for (const int bit : {32, 64, bits / 2, bits - 64, bits - 32, bits}) {
    landmarks.push_back(Integer::two_to(bit));
  }
  std::vector<Integer> operands = next_to(landmarks, 1, bits);

  TestRandom random;
  for (int i = 0; i < 12; ++i) {
    auto limbs = random_integer(random, bits).as<Limbs<N>>();
    operands.push_back(Integer::of(limbs) % bound);
    // Keeps the limb or replaces it by zeros or, for two of the four choices, by ones; long runs
    // of ones carry across several limbs.
    for (Limb& limb : limbs) limb = std::array{limb, Limb{0}, ~Limb{0}, ~Limb{0}}[random.below(4)];
    operands.push_back(Integer::of(limbs));
  }
  // Landmarks and patched limbs may reach the bound, which the form's functions need not accept.
  std::erase_if(operands, [&](const Integer& operand) { return operand >= bound; });
  return operands;
}

/// The form holds x as any number below `bound` that is congruent to x * scale. The operands are chosen as
/// they are held, since that is what decides the carries.
template <template <size_t> class Form, size_t N>
void check_form(const Integer& m, const Integer& bound, const Integer& scale) {
  SCOPED_TRACE(m);
  const Form<N> form{m.as<Limbs<N>>()};
  // Checks the range before reducing, so a result that is congruent but too large still fails.
  const auto reduced = [&](const Limbs<N>& result) {
    EXPECT_LT(Integer::of(result), bound);
    return Integer::of(result) % m;
  };

  const std::vector<Integer> operands = operands_below<N>(bound, m);
  for (const Integer& a : operands) {
    const auto x = a.as<Limbs<N>>();
    ASSERT_EQ(reduced(form.enter(x)), a * scale % m) << a;
    // Leaving must give the one number below m, so this result is compared without reduction, even
    // when a itself is m or more.
    ASSERT_EQ(Integer::of(form.leave(form.enter(x))), a % m) << a;
    // With a bound above m, zero can be held as 0 or as m, and both must give the mask of all
    // ones.
    ASSERT_EQ(form.is_zero(x), a % m == 0 ? ~Mask{0} : 0) << a;
    ASSERT_EQ(reduced(form.square(x)) * scale % m, a * a % m) << a;
    for (const Integer& b : operands) {
      const auto y = b.as<Limbs<N>>();
      ASSERT_EQ(reduced(form.sum(x, y)), (a + b) % m) << a << ' ' << b;
      ASSERT_EQ(reduced(form.difference(x, y)), (a - b) % m) << a << ' ' << b;
      // The operands are held values, so each contains one factor `scale`. A Montgomery product is
      // a * b / scale, and multiplying by `scale` makes it comparable; with scale 1 this changes
      // nothing.
      ASSERT_EQ(reduced(form.product(x, y)) * scale % m, a * b % m) << a << ' ' << b;
    }
  }
}

template <size_t N>
void check_inverses() {
  TestRandom random;
  for (const Integer& m : primes_of(N * limb_bits)) {
    std::vector<Integer> operands = operands_below<N>(m, m);
    for (int i = 0; i < 200; ++i) operands.push_back(random_integer(random, N * limb_bits) % m);
    for (const Integer& a : operands) {
      const Integer inverse = Integer::of(modular_inverse(a.as<Limbs<N>>(), m.as<Limbs<N>>()));
      // Limits the inverse of 0 to 0, and others to the range below m; the product alone would
      // accept any value for a = 0.
      ASSERT_LT(inverse, a == 0 ? 1 : m) << a << " modulo " << m;
      ASSERT_EQ(inverse * a % m, a == 0 ? 0 : 1) << a << " modulo " << m;
    }
  }
}

TEST(EngineField, FoldingAgreesWithLibcrypto) {
  // 2^256 is congruent to 617 here, so a high half can be folded in as 617 times itself. Held
  // values may fill all 256 bits, hence a bound above the modulus.
  check_form<PseudoMersenne, limbs_256>(Integer::two_to(256) - 617, Integer::two_to(256), 1);
  check_form<PseudoMersenne, limbs_512>(Integer::two_to(512) - 569, Integer::two_to(512), 1);
}

TEST(EngineField, MontgomeryFormAgreesWithLibcrypto) {
  // Montgomery values are fully reduced, so the bound is m itself, and the factor is 2 to the
  // width.
  for (const Integer& m : primes_of(256)) check_form<Montgomery, limbs_256>(m, m, Integer::two_to(256));
  for (const Integer& m : primes_of(512)) check_form<Montgomery, limbs_512>(m, m, Integer::two_to(512));
}

TEST(EngineField, InvertsModuloEveryPrime) {
  check_inverses<limbs_256>();
  check_inverses<limbs_512>();
}

}  // namespace
}  // namespace tarnwell::engine
