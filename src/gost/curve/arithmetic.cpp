/*
 * Adds points and multiplies them by numbers. The work is done on Montgomery coordinates through a
 * `JacobianGroup`, and the point is written only at the end. A multiplication is first offered to
 * the curve's engine; if that does not serve, it runs over signed digits of k or, when k fits the
 * point's table, over stored multiples. A table has to be given to the point beforehand, as
 * `ECPOINT_FBW_init` does, and `ECPOINT_mul` chooses its way by whether there is one.
 */
#include "gost/curve/arithmetic.h"

#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"
#include "gost/curve/curve.h"

namespace tarnwell {
namespace {

constexpr int narrow_window = 4;
constexpr int wide_window = 5;
constexpr int max_bits_for_narrow_window = 256;

JacobianGroup group_of(const ECPOINT& point) { return {point.curve()->p(), point.curve()->a()}; }

void take_result(ECPOINT& point, const JacobianGroup& group, const Coordinates& result) {
  point.assign(CoordinateType::projective, group.from_montgomery(result));
  // A result at infinity is stored in the form that `ECPOINT_set_infinity` gives, not with
  // whatever coordinates the arithmetic ended on.
  if (ECPOINT_is_infinity(&point)) ECPOINT_set_infinity(&point);
}

bool can_multiply(const ECPOINT* point, const BIGNUM* k) {
  return point != nullptr && k != nullptr && !::BN_is_negative(k) && point->curve()->has_values();
}

/// False, changing nothing, where no engine serves.
bool multiply_by_engine(ECPOINT& point, const BIGNUM* k) {
  const ECURVE& curve = *point.curve();
  const std::optional<FixedPoint> base = point.for_engine();
  const std::optional<SecretNumber> scalar = base ? fixed_number_of(k, curve.field_size()) : std::nullopt;
  if (!scalar) return false;

  // `multiply_base` is given no point, so it may serve only when this one equals the generator.
  const bool is_generator = base == curve.generator()->for_engine();
  point.assign_affine(is_generator ? curve.engine()->multiply_base(*scalar)
                                   : curve.engine()->multiply(*scalar, *base));
  point.convert(CoordinateType::projective);
  return true;
}

/// The digits -1, 0 and 1 of a number, least significant first.
using SignedDigits = std::vector<int8_t, WipingAllocator<int8_t>>;

// A digit is nonzero only where `low` is 1, and its sign is picked so that the next digit is 0.
// For k = 7 the digits are -1, 0, 0, 1, that is 8 - 1: one more than the three bits of k, hence
// the extra place.
SignedDigits non_adjacent_form(const BIGNUM* k) {
  SignedDigits digits(::BN_num_bits(k) + 1);
  int carry = 0;
  for (int i = 0; i < std::ssize(digits); ++i) {
    const int low = ::BN_is_bit_set(k, i) + carry;
    const int digit = low != 1 ? 0 : 1 - 2 * ::BN_is_bit_set(k, i + 1);
    digits[i] = static_cast<int8_t>(digit);
    carry = (low - digit) / 2;
  }
  return digits;
}

/// k = (3k - k) / 2, subtracted bit by bit without a borrow.
SignedDigits digits_from_triple(const BIGNUM* k) {
  const Owned<BIGNUM> h = copy_of(k);
  completed(::BN_mul_word(h.get(), 3));
  SignedDigits digits(::BN_num_bits(h.get()));
  for (int i = 0; i < std::ssize(digits); ++i) {
    // 3k and k agree in bit 0, so starting at bit 1 halves the difference exactly. For k = 7, 3k
    // is 10101 and k is 00111 in binary, which gives -1, 0, 0, 1 and a 0 on top.
    digits[i] = static_cast<int8_t>(::BN_is_bit_set(h.get(), i + 1) - ::BN_is_bit_set(k, i + 1));
  }
  return digits;
}

void multiply_by_digits(ECPOINT& point, const SignedDigits& digits) {
  JacobianGroup group = group_of(point);
  const Coordinates plus = group.to_montgomery(point.projective());
  const Coordinates minus = group.negative(plus);

  Coordinates sum;
  // Runs from the top digit down. With no digits, as `digits_from_triple` gives for k = 0, the sum
  // stays at infinity.
  for (size_t i = digits.size(); i-- > 0;) {
    group.double_point(sum);
    if (digits[i] != 0) group.add(sum, digits[i] > 0 ? plus : minus);
  }
  take_result(point, group, sum);
}

int multiply_without_table(ECPOINT* point, const BIGNUM* k, SignedDigits (*digits_of)(const BIGNUM*)) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_mul};
  if (!can_multiply(point, k) || point->curve()->type() != CoordinateType::projective) {
    return fail(Lib::ecgost);
  }
  if (!multiply_by_engine(*point, k)) multiply_by_digits(*point, digits_of(k));
  return 1;
}

// Brickell, Gordon, McCurley and Wilson: `partial` gathers the entries whose window is at least d, and is
// added once for each d, so that each entry counts as often as its window says.
void multiply_by_table(ECPOINT& point, const BIGNUM* k, const ECPOINT_FBW& table) {
  // One byte holds a window of 4 or 5 bits. The caller has checked that k has at most `table.w`
  // bits for each entry, else the index would run past the end.
  SecretBytes windows(table.points.size());
  for (int bit = 0; bit < ::BN_num_bits(k); ++bit) {
    windows[bit / table.w] |= ::BN_is_bit_set(k, bit) << bit % table.w;
  }

  JacobianGroup group = group_of(point);
  Coordinates sum;
  Coordinates partial;
  // With w = 4 and k = 35 the windows are 3 and 2. Entry 0 joins `partial` at d = 3 and entry 1 at
  // d = 2, so the sum is 3P + 2 * 16P = 35P.
  for (int d = (1 << table.w) - 1; d > 0; --d) {
    for (size_t i = 0; i < windows.size(); ++i) {
      if (windows[i] == d) group.add(partial, table.points[i]);
    }
    group.add(sum, partial);
  }
  take_result(point, group, sum);
}

Shared<ECPOINT_FBW> make_table(const ECPOINT& point) {
  Shared<ECPOINT_FBW> table{ECPOINT_FBW_new()};
  const int bits = ::BN_num_bits(point.curve()->p());
  table->w = bits <= max_bits_for_narrow_window ? narrow_window : wide_window;
  // Such a table has no entries, but its presence still makes `ECPOINT_mul` choose
  // `ECPOINT_mul_FBW`.
  if (point.curve()->engine() != nullptr) return table;

  JacobianGroup group = group_of(point);
  Coordinates multiple = group.to_montgomery(point.projective());
  for (int bit = 0; bit < bits; ++bit) {
    // Entry i is 2^(w * i) times the point: 64 entries for a p of 256 bits, 103 for one of 512.
    // Each is a copy, as `multiple` goes on being doubled.
    if (bit % table->w == 0) table->points.push_back(multiple.copy());
    group.double_point(multiple);
  }
  return table;
}

}  // namespace

int ECPOINT_add(ECPOINT* sum, const ECPOINT* addend) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_add_projective};
  if (sum == nullptr || addend == nullptr || !sum->curve()->has_values()) return fail(Lib::ecgost);

  JacobianGroup group = group_of(*sum);
  // The sum is built apart, so `addend` is still whole when it is the same object.
  Coordinates result = group.to_montgomery(sum->projective());
  group.add(result, group.to_montgomery(addend->projective()));
  take_result(*sum, group, result);
  return 1;
}

int ECPOINT_mul(ECPOINT* point, const BIGNUM* k) {
  // A null point goes on to `ECPOINT_mul_wNAF`, which reports it.
  return point != nullptr && point->table() ? ECPOINT_mul_FBW(point, k) : ECPOINT_mul_wNAF(point, k);
}

int ECPOINT_mul_fixed(ECPOINT* point, const BIGNUM* k) { return ECPOINT_mul(point, k); }

int ECPOINT_mul_wNAF(ECPOINT* point, const BIGNUM* k) {
  return multiply_without_table(point, k, non_adjacent_form);
}

int ECPOINT_mul_bNAF(ECPOINT* point, const BIGNUM* k) {
  return multiply_without_table(point, k, digits_from_triple);
}

int ECPOINT_mul_FBW(ECPOINT* point, const BIGNUM* k) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_mul};
  // This reference keeps the table alive for the whole call, whatever becomes of the point's own.
  const Shared<ECPOINT_FBW> table = can_multiply(point, k) ? point->table() : nullptr;
  if (!table) return fail(Reason::internal_error, Lib::ecgost);

  if (multiply_by_engine(*point, k)) return 1;
  // A table without entries covers only k = 0; any other k then goes by its digits.
  if (::BN_num_bits(k) <= table->w * std::ssize(table->points)) {
    multiply_by_table(*point, k, *table);
  } else {
    multiply_by_digits(*point, non_adjacent_form(k));
  }
  return 1;
}

int ECPOINT_FBW_init(const ECPOINT* point) {
  if (point == nullptr || !point->curve()->has_values()) {
    Failure{Lib::ecgost, EcgostFunction::ECPOINT_mul}(Lib::ecgost);
    return Failure{Lib::ecgost, EcgostFunction::ECPOINT_new}(Lib::ecgost);
  }
  if (!point->table()) point->offer_table(make_table(*point));
  return 1;
}

}  // namespace tarnwell
