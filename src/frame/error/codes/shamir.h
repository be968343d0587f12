// Error codes of Lib::shamir: secret sharing. Its entries carry the shared reasons.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// The BN_ helpers for matrices, elimination and interpolation are listed here, at 100 to 102 and
// 105, so their failures appear under Lib::shamir.
#define TARNWELL_SHAMIR_FUNCTIONS(X)         \
  X(100, BN_array_new)                       \
  X(101, BN_square_matrix_new)               \
  X(102, BN_gaussian_elimination)            \
  X(103, SHAMIR_solve)                       \
  X(104, SHAMIR_share)                       \
  X(105, BN_lagrange)                        \
  X(106, SHAMIR_SHARED_SECRET_new)           \
  X(107, SHAMIR_SHARED_SECRET_add_point)     \
  X(108, SHAMIR_SHARED_SECRET_get_point)     \
  X(109, SHAMIR_SHARED_SECRET_get_secret)    \
  X(110, SHAMIR_SHARED_SECRET_init)          \
  X(111, d2i_SHAMIR_SHARED_SECRET_params)    \
  X(112, SHAMIR_SHARED_SECRET_params_new)    \
  X(113, d2i_SHAMIR_SHARED_SECRET_point)     \
  X(114, SHAMIR_SHARED_SECRET_POINT_new)     \
  X(115, SHAMIR_SHARED_SECRET_POINT_to_asn1) \
  X(116, SHAMIR_SHARED_SECRET_PARAMS_to_asn1)
// There is no matching reason type, so a new reason of this library's own would need a list, a
// second use of this macro and a third argument in the loader.
TARNWELL_ERROR_CODES(ShamirFunction, TARNWELL_SHAMIR_FUNCTIONS);

inline void ERR_load_SHAMIR_strings() { ERR_load_strings(Lib::shamir, ShamirFunction_texts); }

}  // namespace tarnwell
