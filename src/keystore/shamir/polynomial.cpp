/*
 * Evaluates polynomials modulo `p` and recovers them from points. `SHAMIR_share` goes from
 * coefficients to a value. `SHAMIR_solve` goes back by building the matrix of powers of the xs and
 * handing it to the Gaussian elimination, while `BN_Lagrange` finds the value at 0 without any
 * coefficients. Results are built in numbers of their own and handed over at the end, so a failed
 * call leaves `out` or the solution as it was.
 */
#include "keystore/shamir/polynomial.h"

#include <algorithm>
#include <utility>

#include "frame/error/codes/shamir.h"
#include "frame/error/failure.h"
#include "gost/curve/modular.h"

namespace tarnwell {
namespace {

// `k` is tested as positive first; each array may be longer than `k`, but not shorter. The entries
// themselves are not looked at.
bool is_usable(int k, const BIGNUM* p, const auto&... arrays) {
  return k > 0 && p != nullptr && is_positive(p) && ((std::ssize(arrays) >= k) && ...);
}

// With a null `out` the caller takes ownership of the returned number. Copying only at the end
// lets `out` be one of the inputs.
BIGNUM* deliver(Owned<BIGNUM> value, BIGNUM* out) {
  return out != nullptr ? allocated(::BN_copy(out, value.get())) : value.release();
}

/// target -= a * b
void subtract_product(const Modulo& field, Owned<BIGNUM>& target, const BIGNUM* a, const BIGNUM* b) {
  target = field.difference(target.get(), field.product(a, b).get());
}

/// Makes the rows, each k entries and its right side, upper triangular with ones on the diagonal.
bool triangulate(const Modulo& field, NumberMatrix& rows, int k) {
  for (int j = 0; j < k; ++j) {
    // A zero cannot be inverted, so a row with a non-zero entry in column j is swapped up. If
    // there is none, the matrix is singular.
    const auto pivot = std::find_if(rows.begin() + j, rows.end(),
                                    [&](const NumberArray& row) { return !::BN_is_zero(row[j].get()); });
    if (pivot == rows.end()) return false;
    std::swap(rows[j], *pivot);

    const Owned<BIGNUM> inverse = field.inverse(rows[j][j].get());
    if (!inverse) return false;
    // Column k is the right side and has to be scaled with the row, hence `c <= k`.
    for (int c = j; c <= k; ++c) rows[j][c] = field.product(rows[j][c].get(), inverse.get());

    for (int m = j + 1; m < k; ++m) {
      // Takes the factor out and leaves the zero that elimination would produce, so the inner loop
      // can start at j + 1.
      const Owned<BIGNUM> factor = std::exchange(rows[m][j], new_number());
      for (int c = j + 1; c <= k; ++c) subtract_product(field, rows[m][c], factor.get(), rows[j][c].get());
    }
  }
  return true;
}

}  // namespace

NumberArray BN_array_new(int k) {
  // A negative `k` gives an empty array; converted to the vector's unsigned size it would ask for
  // a huge one.
  NumberArray array(std::max(k, 0));
  for (Owned<BIGNUM>& number : array) number = new_number();
  return array;
}

NumberMatrix BN_square_matrix_new(int k) {
  NumberMatrix matrix(std::max(k, 0));
  for (NumberArray& row : matrix) row = BN_array_new(k);
  return matrix;
}

BIGNUM* SHAMIR_share(BIGNUM* out, const BIGNUM* x, const NumberArray& coefficients, int k, const BIGNUM* p) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_share};
  if (x == nullptr || !is_usable(k, p, coefficients)) return fail(Reason::internal_error);

  const Modulo field{p};
  Owned<BIGNUM> y = new_number();
  // Horner's rule, from the highest coefficient down. For 3 + 2x modulo 7 at x = 2, y goes 0, 2,
  // then 2 * 2 + 3 = 7, which is 0.
  for (int i = k - 1; i >= 0; --i) y = field.sum(field.product(y.get(), x).get(), coefficients[i].get());
  return deliver(std::move(y), out);
}

int SHAMIR_solve(NumberArray& coefficients, const NumberArray& xs, const NumberArray& ys, int k,
                 const BIGNUM* p) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_solve};
  if (!is_usable(k, p, xs, ys)) return fail(Reason::internal_error);

  const Modulo field{p};
  // Row i holds 1, x_i, x_i^2 and so on, so the unknowns are the coefficients, constant first. Two
  // xs equal modulo `p` give equal rows, and the elimination fails.
  NumberMatrix powers = BN_square_matrix_new(k);
  for (int i = 0; i < k; ++i) {
    powers[i][0] = new_number(1);
    for (int j = 1; j < k; ++j) powers[i][j] = field.product(powers[i][j - 1].get(), xs[i].get());
  }
  return BN_gaussian_elimination(k, p, ys, coefficients, powers) ? 1 : fail(Reason::internal_error);
}

int BN_gaussian_elimination(int k, const BIGNUM* p, const NumberArray& right_side, NumberArray& solution,
                            NumberMatrix& matrix) {
  const Failure fail{Lib::shamir, ShamirFunction::BN_gaussian_elimination};
  if (!is_usable(k, p, right_side, matrix)) return fail(Reason::internal_error);
  matrix.resize(k);
  for (int i = 0; i < k; ++i) {
    if (std::ssize(matrix[i]) < k) return fail(Reason::internal_error);
    // The right side becomes column k. Entries beyond the first k move further right and are
    // ignored, as are the rows cut off by the resize.
    matrix[i].insert(matrix[i].begin() + k, copy_of(right_side[i].get()));
  }

  const Modulo field{p};
  if (!triangulate(field, matrix, k)) return fail(Reason::internal_error);

  NumberArray unknowns(k);
  // Back substitution from the last row, where the unknown stands alone. For 3 + 2x modulo 7
  // through (1, 5) and (2, 0), the reduced rows are 1 1 | 5 and 0 1 | 2, giving 2 and then 5 - 2 =
  // 3.
  for (int i = k - 1; i >= 0; --i) {
    unknowns[i] = std::move(matrix[i][k]);
    for (int c = i + 1; c < k; ++c) {
      subtract_product(field, unknowns[i], matrix[i][c].get(), unknowns[c].get());
    }
  }
  solution = std::move(unknowns);
  return 1;
}

BIGNUM* BN_Lagrange(BIGNUM* out, const NumberArray& xs, const NumberArray& ys, int k, const BIGNUM* p) {
  const Failure fail{Lib::shamir, ShamirFunction::BN_lagrange};
  if (!is_usable(k, p, xs, ys)) return fail(Reason::internal_error);

  // The sum over i of y_i times the product over j != i of x_j / (x_j - x_i).
  const Modulo field{p};
  Owned<BIGNUM> sum = new_number();
  for (int i = 0; i < k; ++i) {
    Owned<BIGNUM> numerator = copy_of(ys[i].get());
    Owned<BIGNUM> denominator = new_number(1);
    for (int j = 0; j < k; ++j) {
      if (j == i) continue;
      numerator = field.product(numerator.get(), xs[j].get());
      denominator = field.product(denominator.get(), field.difference(xs[j].get(), xs[i].get()).get());
    }
    // Two equal xs make the denominator zero, which has no inverse. For (1, 5) and (3, 2) modulo 7
    // the terms are 1 / 2 = 4 and 2 / 5 = 6, and their sum 10 is 3, the constant of 3 + 2x.
    const Owned<BIGNUM> inverse = field.inverse(denominator.get());
    if (!inverse) return fail(Reason::internal_error);
    sum = field.sum(sum.get(), field.product(numerator.get(), inverse.get()).get());
  }
  return deliver(std::move(sum), out);
}

}  // namespace tarnwell
