// Error codes of Lib::ecgost: elliptic curves, their points, keys, signatures and key agreement.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Numbers the failures of curve, point, key, signature and key agreement functions, and ties both
// code lists to their texts through one loader. The function series runs from 100 to 158 without a
// gap or a repeat, so a number leads back to exactly one name. Affine and projective arithmetic
// have codes of their own: 121 is ECPOINT_add_affine and 123 is ECPOINT_add_projective, which
// shows the coordinate form in use when an addition failed. The last three entries, 156 to 158,
// pass nullptr for their text.
#define TARNWELL_ECGOST_FUNCTIONS(X)              \
  X(100, ECGOST_new)                              \
  X(101, ECGOST_SIG_new)                          \
  X(102, d2i_ECGOST_SIG)                          \
  X(103, ECURVE_set)                              \
  X(104, ECURVE_new)                              \
  X(105, ECDH_generate_key)                       \
  X(106, ECDH_compute_key)                        \
  X(107, ECDH_new)                                \
  X(108, ECGOST_key_pair_generation)              \
  X(109, ECPOINT_new)                             \
  X(110, ECPOINT_dup)                             \
  X(111, ECPOINT_copy)                            \
  X(112, ECPOINT_to_affine)                       \
  X(113, ECPOINT_get_x)                           \
  X(114, ECPOINT_normalize)                       \
  X(115, ECPOINT_derive)                          \
  X(116, ECPOINT_hex2point)                       \
  X(117, ECPOINT_bin2point, "ECPOINT_bi2point")   \
  X(118, ECPOINT_point2bin)                       \
  X(119, ECPOINT_set_infinity)                    \
  X(120, ECPOINT_double_affine)                   \
  X(121, ECPOINT_add_affine)                      \
  X(122, ECPOINT_double_projective)               \
  X(123, ECPOINT_add_projective)                  \
  X(124, ECPOINT_mul)                             \
  X(125, ECGOST_sign_setup)                       \
  X(126, ECGOST_do_sign, "ECGOST_do_signDO_SIGN") \
  X(127, ECPOINT_lies)                            \
  X(128, ECGOST_is_pubkey_valid)                  \
  X(129, ECURVE_get_coefficients)                 \
  X(130, ECURVE_gost_is_valid)                    \
  X(131, ECGOST_do_verify)                        \
  X(132, ECGOST_sign_new)                         \
  X(133, ECGOST_sign_init)                        \
  X(134, ECGOST_sign_final)                       \
  X(135, ECGOST_verify_init)                      \
  X(136, ECGOST_verify_final)                     \
  X(137, ECGOST_sign_digest)                      \
  X(138, ECGOST_verify_digest)                    \
  X(139, ECGOST_DH_init)                          \
  X(140, ECGOST_DH_generate_key)                  \
  X(141, ECGOST_DH_compute_key)                   \
  X(142, ECURVE_init)                             \
  X(143, compute_wNAF)                            \
  X(144, ECGOST_generate_key)                     \
  X(145, ECGOST_print)                            \
  X(146, ECGOSTparams_print)                      \
  X(147, ECGOST_print_fp)                         \
  X(148, ECGOSTparams_print_fp)                   \
  X(149, i2d_ECGOST_SIG)                          \
  X(150, ECGOST_generate_pubkey)                  \
  X(151, ECGOST_encrypt_opaque)                   \
  X(152, ECGOST_decrypt_opaque)                   \
  X(153, ECPOINT_FBW_new)                         \
  X(154, ECPOINT_fbw_init)                        \
  X(155, ECPOINT_fbw_close)                       \
  X(156, ECGOST_check_data_integrity, nullptr)    \
  X(157, ECGOST_DH_get_secret_key, nullptr)       \
  X(158, curve_condition, nullptr)
// Code that reports an error should use the names from this list rather than bare numbers, since
// the same values recur elsewhere: 105 is ECDH_generate_key here, DH_new in DhFunction and x2der
// in CadbFunction. A comment starting with two slashes cannot go between the entries, because the
// backslash at its end would draw the following entries into the comment.
TARNWELL_ERROR_CODES(EcgostFunction, TARNWELL_ECGOST_FUNCTIONS);

// Signature values that are out of range have four reasons, so a report tells which of the two
// numbers was at fault and on which side: 101 and 102 are for r being zero or too big, 103 and 104
// for s. A signature that is well formed but does not match belongs under a different heading,
// 105. The reason for a zero k, 107, passes nullptr and has no wording here.
#define TARNWELL_ECGOST_REASONS(X)                         \
  X(100, invalid_parameters, "invalid parameters")         \
  X(101, zero_r, "zero r")                                 \
  X(102, r_is_too_big, "r is too big")                     \
  X(103, zero_s, "zero s")                                 \
  X(104, s_is_too_big, "s is too big")                     \
  X(105, signature_failure, "signature failure")           \
  X(106, unsupported_field_type, "unsupported field type") \
  X(107, zero_k, nullptr)
TARNWELL_ERROR_CODES(EcgostReason, TARNWELL_ECGOST_REASONS);

// Both tables must be declared above this function, since its body names them directly.
inline void ERR_load_ECGOST_strings() {
  ERR_load_strings(Lib::ecgost, EcgostFunction_texts, EcgostReason_texts);
}

}  // namespace tarnwell
