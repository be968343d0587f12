// Error codes of Lib::r3410: parameter generation, signature values and keys of GOST R 34.10-94.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Code 100 prints as R3410_gen_params although the identifier is R3410_generate_parameters; the
// other rows print their identifiers. The numbers run from 100 to 121 without a gap.
#define TARNWELL_R3410_FUNCTIONS(X)                     \
  X(100, R3410_generate_parameters, "R3410_gen_params") \
  X(101, R3410_proc_A)                                  \
  X(102, R3410_proc_B)                                  \
  X(103, R3410_proc_C)                                  \
  X(104, R3410params_print)                             \
  X(105, R3410params_print_fp)                          \
  X(106, R3410_is_prime)                                \
  X(107, R3410_test_prime)                              \
  X(108, R3410_new)                                     \
  X(109, R3410_print)                                   \
  X(110, R3410_print_fp)                                \
  X(111, R3410_sign)                                    \
  X(112, R3410_sign_setup)                              \
  X(113, R3410_verify)                                  \
  X(114, R3410_do_sign)                                 \
  X(115, R3410_do_verify)                               \
  X(116, R3410_SIG_new)                                 \
  X(117, i2d_R3410_SIG)                                 \
  X(118, d2i_R3410_SIG)                                 \
  X(119, R3410_decrypt_opaque)                          \
  X(120, R3410_encrypt_opaque)                          \
  X(121, R3410_generate_pubkey)
TARNWELL_ERROR_CODES(R3410Function, TARNWELL_R3410_FUNCTIONS);

// This list is used twice: for R3410Reason below and, through gosts.h, as the first part of
// GostsReason, where 106 to 108 are already taken. By their texts, 101 to 104 mark the ends of the
// range that a signature value must lie in, from 1 to q - 1. With q = 23, an s of 0 is zero_s and
// an s of 23 is s_is_too_big, because the upper bound includes q itself, while 22 is in range.
#define TARNWELL_R3410_REASONS(X)                             \
  X(100, invalid_lengths, "invalid length of 'p' and/or 'q'") \
  X(101, zero_s, "'s' is zero")                               \
  X(102, zero_r, "'r' is zero")                               \
  X(103, s_is_too_big, "'s' is greater or equal to 'q'")      \
  X(104, r_is_too_big, "'r' is greater or equal to 'q'")      \
  X(105, invalid_private_key, "invalid private key")
// The list macro stays defined after this line, which is what lets gosts.h expand it again with
// its own type.
TARNWELL_ERROR_CODES(R3410Reason, TARNWELL_R3410_REASONS);

// Serves Lib::r3410 alone; Lib::gosts registers its own copy of these reasons.
inline void ERR_load_R3410_strings() { ERR_load_strings(Lib::r3410, R3410Function_texts, R3410Reason_texts); }

}  // namespace tarnwell
