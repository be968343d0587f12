// Error codes of Lib::pkcs7: messages, and the key wraps that they use.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_PKCS7_FUNCTIONS(X)              \
  X(114, PKCS7_cek_encrypt, "PKCS7_CEK_ENCRYPT") \
  X(115, PKCS7_cek_decrypt, "PKCS7_CEK_DECRYPT") \
  X(116, X942_kek_generate, "X942_KEK_GENERATE") \
  X(118, CMS_rc2_wrap)                           \
  X(119, CMS_rc2_unwrap)                         \
  X(120, CMS_3des_wrap)                          \
  X(121, CMS_3des_unwrap)                        \
  X(122, CMS_gost_wrap)                          \
  X(123, CMS_gost_unwrap)                        \
  X(124, CMS_dummy_wrap)                         \
  X(125, CMS_dummy_unwrap)                       \
  X(157, pkcs11_kek_test, nullptr)
TARNWELL_ERROR_CODES(Pkcs7Function, TARNWELL_PKCS7_FUNCTIONS);

#define TARNWELL_PKCS7_REASONS(X)                                  \
  X(118, unsupported_key_type, nullptr)                            \
  X(126, output_too_small, nullptr)                                \
  X(127, wrong_input_length, nullptr)                              \
  X(128, integrity_check_failure, "integrity check value failure") \
  X(129, bad_length_byte, nullptr)                                 \
  X(130, bad_des_parity, nullptr)
TARNWELL_ERROR_CODES(Pkcs7Reason, TARNWELL_PKCS7_REASONS);

inline void ERR_load_PKCS7_strings() { ERR_load_strings(Lib::pkcs7, Pkcs7Function_texts, Pkcs7Reason_texts); }

}  // namespace tarnwell
