// Polynomials modulo a prime: their values, and the way back from points.
//
// The time taken depends on the values. Each function uses the first `k` entries of its arrays, and fails
// when there are fewer.
#pragma once

#include <vector>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// Both wipe their numbers when they go. A matrix is a list of rows.
using NumberArray = std::vector<Owned<BIGNUM>>;
using NumberMatrix = std::vector<NumberArray>;

/// Filled with zeros.
NumberArray BN_array_new(int k);
NumberMatrix BN_square_matrix_new(int k);

/// The value at `x`, in `out` or, when that is null, in a new number. The constant coefficient comes first.
BIGNUM* SHAMIR_share(BIGNUM* out, const BIGNUM* x, const NumberArray& coefficients, int k, const BIGNUM* p);

/// The coefficients of the polynomial through the points.
int SHAMIR_solve(NumberArray& coefficients, const NumberArray& xs, const NumberArray& ys, int k,
                 const BIGNUM* p);

/// Solves matrix * solution = right_side for a matrix with entries below `p`, which it uses up. Fails for a
/// singular one.
int BN_gaussian_elimination(int k, const BIGNUM* p, const NumberArray& right_side, NumberArray& solution,
                            NumberMatrix& matrix);

/// The value at 0 of the polynomial through the points, in `out` or, when that is null, in a new number.
BIGNUM* BN_Lagrange(BIGNUM* out, const NumberArray& xs, const NumberArray& ys, int k, const BIGNUM* p);

}  // namespace tarnwell
