// Error codes of Lib::gosts: the key record, signatures and self-tests of GOST R 34.10-94.
#pragma once

#include "frame/error/code.h"
#include "frame/error/codes/r3410.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Codes 100 to 116 run parallel to those of TARNWELL_R3410_FUNCTIONS, but the lists part after
// that: 117 is key-pair generation here and i2d_R3410_SIG there. Never carry a function code from
// one library to the other. Row 117 prints as GOSTS_generate_pubkey, not as its own name. From 121
// on the rows have nullptr for a text, so they show as numbers.
#define TARNWELL_GOSTS_FUNCTIONS(X)                          \
  X(100, GOSTS_gen_params)                                   \
  X(101, GOSTS_proc_A)                                       \
  X(102, GOSTS_proc_B)                                       \
  X(103, GOSTS_proc_C)                                       \
  X(104, GOSTS_params_print)                                 \
  X(105, GOSTS_params_print_fp)                              \
  X(106, GOSTS_is_prime)                                     \
  X(107, GOSTS_test_prime)                                   \
  X(108, GOSTS_new)                                          \
  X(109, GOSTS_print)                                        \
  X(110, GOSTS_print_fp)                                     \
  X(111, GOSTS_sign)                                         \
  X(112, GOSTS_sign_setup)                                   \
  X(113, GOSTS_verify)                                       \
  X(114, GOSTS_do_sign)                                      \
  X(115, GOSTS_do_verify)                                    \
  X(116, GOSTS_SIG_new)                                      \
  X(117, GOSTS_key_pair_generation, "GOSTS_generate_pubkey") \
  X(118, i2d_GOSTS_SIG)                                      \
  X(119, d2i_GOSTS_SIG)                                      \
  X(121, GOSTS_generate_key, nullptr)                        \
  X(122, GOSTS_SIGN_new, nullptr)                            \
  X(123, GOSTS_sign_init, nullptr)                           \
  X(125, GOSTS_sign_final, nullptr)                          \
  X(126, GOSTS_verify_init, nullptr)                         \
  X(128, GOSTS_verify_final, nullptr)                        \
  X(129, GOSTS_sign_digest, nullptr)                         \
  X(130, GOSTS_verify_digest, nullptr)                       \
  X(131, GOSTS_DH_new, nullptr)                              \
  X(132, GOSTS_DH_generate_key, nullptr)                     \
  X(133, GOSTS_DH_compute_key, nullptr)                      \
  X(134, GOSTS_EG_generate_key, nullptr)                     \
  X(135, GOSTS_EG_compute_key, nullptr)                      \
  X(137, GOSTS_verify_check, nullptr)                        \
  X(140, self_test, nullptr)                                 \
  X(141, GOSTS_DH_get_secret_key, nullptr)
// The numbers are written out, not counted from the position of a row, so the gaps at 120, 124 and
// 127 do not shift the codes after them.
TARNWELL_ERROR_CODES(GostsFunction, TARNWELL_GOSTS_FUNCTIONS);

// The reasons start with the whole R3410 list, expanded with the same X, and go on from 106. A row
// added to TARNWELL_R3410_REASONS therefore appears here too, and if it took 106 it would share
// that number with invalid_k.
#define TARNWELL_GOSTS_REASONS(X)                    \
  TARNWELL_R3410_REASONS(X)                          \
  X(106, invalid_k, "invalid k")                     \
  X(107, invalid_length_of_p, "invalid length of p") \
  X(108, invalid_parameters, "invalid domain parameters")
// GostsReason repeats names that R3410Reason also has, such as zero_s, in the same namespace, so
// they have to be reached through their type. The R3410 list must be defined by this point, which
// is why r3410.h is included above.
TARNWELL_ERROR_CODES(GostsReason, TARNWELL_GOSTS_REASONS);

// The reasons taken from R3410 are registered again under Lib::gosts, so code 103 has its text
// here without ERR_load_R3410_strings.
inline void ERR_load_GOSTS_strings() { ERR_load_strings(Lib::gosts, GostsFunction_texts, GostsReason_texts); }

}  // namespace tarnwell
