/*
 * Implements the engine interface once, as a template over a curve group, and finds the instance
 * that fits a given set of curve values. Each operation turns 64-byte numbers into limbs of the
 * curve's width, computes with the group's field, scalar or point type, and widens the result
 * again. Results that may be secret pass through a wrapper that computes in a separate stack frame
 * and then overwrites that part of the stack. The engines hold no data members, so the constant
 * objects in the table can be shared.
 */
#include "gost/curve/engine/engine.h"

#include "gost/curve/engine/edwards.h"
#include "gost/curve/engine/multiply.h"
#include "gost/curve/engine/weierstrass.h"

namespace tarnwell {
namespace engine {
namespace {

// How far below its caller an operation may leave secrets on the stack, with room to spare.
constexpr size_t scalar_stack_size = 4 * 1024;
constexpr size_t point_stack_size = 16 * 1024;

// It must not be inlined: its array has to lie just below the caller's frame, where the finished
// computation had its locals.
template <size_t Size>
[[gnu::noinline]] void wipe_stack() {
  std::array<uint8_t, Size> stack;
  wipe(stack);
}

// Kept out of line so that the locals of `compute` lie below the caller's frame, in the range that
// `wipe_stack` covers when called from the same place.
[[gnu::noinline]] auto in_own_frame(const auto& compute) { return compute(); }

/// Runs `compute`, then wipes the stack where it ran: that also reaches the copies that the compiler made.
template <size_t StackSize>
auto leaving_no_trace(const auto& compute) {
  // The result lives in this frame, above the wiped range, and so survives the next call.
  auto result = in_own_frame(compute);
  wipe_stack<StackSize>();
  return result;
}

template <size_t N>
constexpr FixedNumber to_fixed(const Limbs<N>& number) {
  // A 256-bit number fills the low half and leaves the high half zero. The cast gives the least
  // significant byte first because the machine is little-endian.
  Limbs<limbs_512> padded{};
  std::copy(number.begin(), number.end(), padded.begin());
  return std::bit_cast<FixedNumber>(padded);
}

// Adapts a group, Weierstrass or Edwards, to the interface. The group supplies the constants, the
// number types and the conversions from and to affine points.
template <class Group>
class EngineOf final : public CurveEngine {
 public:
  static constexpr CurveValues values{to_fixed(Group::p),
                                      to_fixed(Group::a),
                                      to_fixed(Group::b),
                                      to_fixed(Group::q),
                                      {to_fixed(Group::base_x), to_fixed(Group::base_y)}};

  bool contains(const FixedPoint& point) const override {
    // This must come before `affine_of`, which drops the high 32 bytes on a 256-bit curve. The two
    // masks are joined with &, so both coordinates are always compared.
    if ((is_below(point.x, Group::p) & is_below(point.y, Group::p)) == 0) return false;
    const auto [x, y] = affine_of(point);
    // x^3 + ax + b in Horner's form, (x^2 + a)x + b.
    return y.squared() == (x.squared() + Field{Group::a}) * x + Field{Group::b};
  }

  SecretPoint multiply_base(const FixedNumber& k) const override {
    // `limbs_of(k)` is called inside the lambda, so that this copy of the multiplier also falls in
    // the wiped range.
    return secret_point([&] { return BaseTable<Group>::get().multiply(limbs_of(k)); });
  }

  SecretPoint multiply(const FixedNumber& k, const FixedPoint& point) const override {
    return secret_point([&] { return engine::multiply<Group>(limbs_of(k), point_of(point)); });
  }

  FixedPoint combine_public(const FixedNumber& u1, const FixedNumber& u2,
                            const FixedPoint& point) const override {
    const Point second = multiply_public<Group>(limbs_of(u2), point_of(point));
    // u2 * point is computed first and serves as the start to which the multiple of G is added.
    return fixed_point_of(BaseTable<Group>::get().add_multiple_public(second, limbs_of(u1)));
  }

  bool in_subgroup_public(const FixedPoint& point) const override {
    return Group::in_subgroup(affine_of(point));
  }

  SecretNumber reduce(const FixedNumber& k) const override {
    return secret_scalar([&] {
      if constexpr (sizeof(Number) == sizeof k) {
        return scalar_of(k);
      } else {
        Number largest;  // R - 1, for k = high * R + low.
        largest.fill(~Limb{0});
        const auto [low, high] = std::bit_cast<std::array<Number, 2>>(k);
        // R is one more than the largest Number, so it is built as (R - 1) + 1 modulo q. In small,
        // with R = 16, q = 13 and k = 90: high is 5, low is 10, R is 3 modulo q, and 5 * 3 + 10 =
        // 25 gives 12, which is 90 modulo 13.
        return Scalar{high} * (Scalar{largest} + Scalar::one()) + Scalar{low};
      }
    });
  }

  SecretNumber add_scalars(const FixedNumber& a, const FixedNumber& b) const override {
    return secret_scalar([&] { return scalar_of(a) + scalar_of(b); });
  }

  SecretNumber negate_scalar(const FixedNumber& k) const override {
    return secret_scalar([&] { return -scalar_of(k); });
  }

  SecretNumber multiply_scalars(const FixedNumber& a, const FixedNumber& b) const override {
    return secret_scalar([&] { return scalar_of(a) * scalar_of(b); });
  }

  SecretNumber invert_scalar(const FixedNumber& k) const override {
    return secret_scalar([&] { return scalar_of(k).inverse(); });
  }

 private:
  using Number = typename Group::Number;
  using Field = typename Group::Field;
  using Scalar = typename Group::Scalar;
  using Point = typename Group::Point;

  static Mask is_below(const FixedNumber& number, const Number& bound) {
    // Compares all 64 bytes, with the bound padded by zeros, so a number with anything set above
    // the curve's width is not below it.
    return below_mask(std::bit_cast<Limbs<limbs_512>>(number),
                      std::bit_cast<Limbs<limbs_512>>(to_fixed(bound)));
  }

  static Number limbs_of(const FixedNumber& fixed) {
    Number number;
    // Copies as many low bytes as the curve's width, 32 or 64, and drops the rest without a check.
    std::memcpy(&number, &fixed, sizeof number);
    return number;
  }

  static Scalar scalar_of(const FixedNumber& k) { return Scalar{limbs_of(k)}; }
  static Affine<Field> affine_of(const FixedPoint& point) {
    return {Field{limbs_of(point.x)}, Field{limbs_of(point.y)}};
  }
  static Point point_of(const FixedPoint& point) { return Group::from_affine(affine_of(point)); }

  static FixedPoint fixed_point_of(const Point& point) {
    const auto [x, y] = Group::to_affine(point);
    return {to_fixed(x.number()), to_fixed(y.number())};
  }

  static SecretPoint secret_point(const auto& compute) {
    // The plain point is wrapped as a SecretPoint within the lambda, so its unwrapped form stays
    // in the frame that is wiped.
    return leaving_no_trace<point_stack_size>([&] { return SecretPoint{fixed_point_of(compute())}; });
  }

  static SecretNumber secret_scalar(const auto& compute) {
    return leaving_no_trace<scalar_stack_size>([&] { return SecretNumber{to_fixed(compute().number())}; });
  }
};

// One constant object for each group; `find` hands out its address, which stays valid for the
// whole run.
template <class Group>
constexpr EngineOf<Group> engine_of;

struct KnownCurve {
  const CurveValues& values;
  const CurveEngine& engine;
};

template <class Group>
constexpr KnownCurve known{EngineOf<Group>::values, engine_of<Group>};

constexpr std::array known_curves{
    known<Weierstrass<curve_data::cp256a>>,
    known<Weierstrass<curve_data::cp256b>>,
    known<Weierstrass<curve_data::cp256c>>,
    known<Weierstrass<curve_data::gost256test>>,
    known<Edwards<curve_data::gost_3410_2012_256_paramSetA, curve_data::edwards_d_256>>,
    known<Weierstrass<curve_data::gost_3410_2012_512_paramSetA>>,
    known<Weierstrass<curve_data::gost_3410_2012_512_paramSetB>>,
    known<Weierstrass<curve_data::gost_3410_2012_512_paramSetTest>>,
    known<Edwards<curve_data::gost_3410_2012_512_paramSetC, curve_data::edwards_d_512>>,
};

}  // namespace
}  // namespace engine

const CurveEngine* CurveEngine::find(const CurveValues& values) {
  for (const engine::KnownCurve& curve : engine::known_curves) {
    // Every value has to match, the base point included: a known curve with another generator gets
    // no engine.
    if (curve.values == values) return &curve.engine;
  }
  return nullptr;
}

}  // namespace tarnwell
