/*
 * Holds a curve's numbers, generator and engine and keeps the three in step. Setting the numbers
 * clears the other two, so the generator has to be set afterwards, and only then is an engine
 * looked for. `ECURVE_set_explicit` goes through this sequence on a draft and copies the finished
 * values over, so a failure cannot leave the caller's curve half set.
 */
#include "gost/curve/curve.h"

#include "gost/curve/arithmetic.h"
#include "gost/curve/encoding.h"
#include "gost/curve/modular.h"

namespace tarnwell {
namespace {

/// Twice the widest standard curve. A square root's cost grows with the fourth power of the width.
constexpr int max_bits = 1024;

bool has_bits(const BIGNUM* number, int at_least) {
  // Null fails here, so a missing p or q needs no check of its own.
  return number != nullptr && !::BN_is_negative(number) && ::BN_num_bits(number) >= at_least &&
         ::BN_num_bits(number) <= max_bits;
}

bool are_workable(const CurveNumbers& numbers) {
  // Three bits and oddness make 5 the least p, and two bits make 2 the least q. A cofactor of 0
  // passes, and a and b need only be present.
  return has_bits(numbers.p.get(), 3) && ::BN_is_odd(numbers.p.get()) && has_bits(numbers.q.get(), 2) &&
         (!numbers.cofactor || has_bits(numbers.cofactor.get(), 0)) && numbers.a && numbers.b;
}

const CurveEngine* find_engine(const ECURVE& curve) {
  const std::optional<Coordinates> base = curve.generator()->affine();
  if (!base) return nullptr;

  CurveValues values;
  // A value too wide for a `FixedNumber` is no error: the curve merely goes without an engine.
  const auto take = [](FixedNumber& to, const BIGNUM* from) {
    const auto fixed = fixed_number_of(from, sizeof to);
    if (fixed) to = *fixed;
    return fixed.has_value();
  };
  const bool all_fit = take(values.p, curve.p()) && take(values.a, curve.a()) && take(values.b, curve.b()) &&
                       take(values.q, curve.q()) && take(values.base.x, base->X.get()) &&
                       take(values.base.y, base->Y.get());
  return all_fit ? CurveEngine::find(values) : nullptr;
}

}  // namespace

constinit const ECURVE_METHOD fbw_method{
    .name = "fixed base windowing",
    .add = ECPOINT_add,
    .mul = ECPOINT_mul,
    .mul_fixed = ECPOINT_mul,
    .finish = nullptr,
};

// The numbers start as zeros, not nulls, so `has_values` can read p on a new curve and give false.
ECURVE::ECURVE(CoordinateType type)
    : type_{type}, numbers_{new_number(), new_number(), new_number(), new_number(),
                            new_number(), new_number(), new_number()} {}

ECURVE::~ECURVE() {
  if (method->finish != nullptr) method->finish(method_data);
}

bool ECURVE::has_equation_of(const ECURVE& other) const {
  return ::BN_cmp(p(), other.p()) == 0 && ::BN_cmp(a(), other.a()) == 0 && ::BN_cmp(b(), other.b()) == 0;
}

Owned<BIGNUM> ECURVE::y_squared_at(const BIGNUM* x) const {
  const Modulo mod_p{p()};
  // Computed as (x^2 + a)x + b, which saves a multiplication. For a = 7 and x = 2 that is (4 + 7)
  // * 2 + b = 22 + b.
  const Owned<BIGNUM> factor = mod_p.sum(mod_p.square(x).get(), a());
  return mod_p.sum(mod_p.product(factor.get(), x).get(), b());
}

bool ECURVE::is_satisfied_by(const Coordinates& affine) const {
  return ::BN_cmp(Modulo{p()}.square(affine.Y.get()).get(), y_squared_at(affine.X.get()).get()) == 0;
}

bool ECURVE::set_numbers(CurveNumbers numbers) {
  if (!are_workable(numbers)) return false;
  engine_ = nullptr;
  numbers_ = std::move(numbers);
  // The old generator was a point of the old equation.
  ECPOINT_set_infinity(&generator_);
  return true;
}

void ECURVE::copy_generator(const ECPOINT& generator) {
  // Cleared before the point changes, so the curve does not name an engine that belongs to another
  // generator.
  engine_ = nullptr;
  generator_.assign(generator);
  // The generator is kept in the curve's own type, whatever type the given point had.
  generator_.convert(type_);
}

void ECURVE::set_generator(const ECPOINT& generator) {
  copy_generator(generator);
  engine_ = find_engine(*this);
}

void ECURVE::set_values_of(const ECURVE& other) {
  numbers_ = {copy_of(other.p()),        copy_of(other.a()), copy_of(other.b()), copy_of(other.q()),
              copy_of(other.cofactor()), copy_of(other.m()), copy_of(other.J())};
  copy_generator(other.generator_);
  // Copied without a search, since equal values have the same engine. It must come after
  // `copy_generator`, which clears it.
  engine_ = other.engine_;
  nid = other.nid;
}

ECURVE* ECURVE_new(CoordinateType type) { return new ECURVE{type}; }

void ECURVE_free(ECURVE* curve) { drop_reference(curve); }

void ECURVE_close(ECURVE* curve) { ECURVE_free(curve); }

void ECGOST_ecurve_close(ECURVE* curve) { ECURVE_free(curve); }

int ECURVE_set_explicit(ECURVE* curve, CurveNumbers numbers, ByteView base_point) {
  if (curve == nullptr) return 0;
  numbers.m = new_number();
  numbers.J = new_number();

  ECURVE draft{curve->type()};
  if (!draft.set_numbers(std::move(numbers))) return 0;
  // Decoding needs the draft's numbers, so it can only follow `set_numbers`.
  const Owned<ECPOINT> base{
      ECPOINT_bin2point(nullptr, base_point.data(), static_cast<int>(base_point.size()), &draft)};
  if (!base) return 0;
  draft.set_generator(*base);
  curve->set_values_of(draft);
  return 1;
}

int ECURVE_cmp(const ECURVE* a, const ECURVE* b) {
  // Two null curves count as different too.
  if (a == nullptr || b == nullptr || !a->has_equation_of(*b) || ::BN_cmp(a->q(), b->q()) != 0) return -1;
  return ECPOINT_cmp(a->generator(), b->generator());
}

const ECURVE_METHOD* ECURVE_set_method(ECURVE* curve, const ECURVE_METHOD* method) {
  if (curve != nullptr && method != nullptr) curve->method = method;
  return method;
}

void ECURVE_set_ex_data(ECURVE* curve, void* data) {
  if (curve != nullptr) curve->method_data = data;
}

}  // namespace tarnwell
