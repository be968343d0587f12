// Adding points and multiplying them by a number.
//
// A finite point of a curve that has an engine is multiplied there, in constant time, whichever function is
// called. All else goes through libcrypto's big numbers by the method named, in a time that depends on k.
// Results are projective and have no table. A negative k fails; a failure leaves the point as it was.
#pragma once

#include "gost/curve/point.h"

namespace tarnwell {

/// `sum` becomes `sum + addend`; the two may be one object.
int ECPOINT_add(ECPOINT* sum, const ECPOINT* addend);

/// `point` becomes k * `point`: by `ECPOINT_mul_FBW` when it has a table, else by `ECPOINT_mul_wNAF`.
int ECPOINT_mul(ECPOINT* point, const BIGNUM* k);
int ECPOINT_mul_fixed(ECPOINT* point, const BIGNUM* k);

/// By the non-adjacent form of k, and by the bits of 3k and k (IEEE 1363, A.10.3). Both fail on a curve of
/// affine type.
int ECPOINT_mul_wNAF(ECPOINT* point, const BIGNUM* k);
int ECPOINT_mul_bNAF(ECPOINT* point, const BIGNUM* k);

/// By fixed-base windowing; fails for a point without a table. k may be wider than the table.
int ECPOINT_mul_FBW(ECPOINT* point, const BIGNUM* k);

/// Gives the point a table when it has none. On a curve with an engine that costs next to nothing; on others
/// about one multiplication, after which each takes a quarter of the time.
int ECPOINT_FBW_init(const ECPOINT* point);

}  // namespace tarnwell
