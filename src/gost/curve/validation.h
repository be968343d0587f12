// Checking points, public keys and whole curves.
#pragma once

#include "gost/curve/curve.h"

namespace tarnwell {

/// Whether the affine coordinates satisfy the curve's equation modulo p. Infinity does not.
int ECPOINT_lies_on_curve(const ECPOINT* point);

/// Whether the point is finite, has 0 < x < p and 0 < y < p, lies on its curve and, when `full` is set, has
/// order q. So the generator of CryptoPro C, whose x is 0, is refused.
int ECURVE_is_pubkey_valid(const ECPOINT* point, int full);

/// `a` and `b` become the coefficients of a curve over GF(p) that has the curve's J (GOST R 34.10-2012, 5.1).
int ECURVE_get_coefficients(const ECURVE* curve, BIGNUM* a, BIGNUM* b);

/// Whether the curve meets GOST R 34.10-2012, 5.2. It writes into the curve m, when that is zero and there is
/// a cofactor, and J, when that is present.
int ECURVE_gost_is_valid(ECURVE* curve);

}  // namespace tarnwell
