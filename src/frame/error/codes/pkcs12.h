// Error codes of Lib::pkcs12: encryption under a password, and PKCS #12 containers.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// The password-encryption functions, 106 to 125, print their names. The P12_INFO and P12_CTX rows
// from 127 on have no text and print as numbers, so a report with function 139 has to be looked up
// here to find P12_CTX_parse.
#define TARNWELL_PKCS12_FUNCTIONS(X)            \
  X(106, PKCS8_decrypt)                         \
  X(119, PKCS12_pbe_crypt)                      \
  X(120, PKCS12_PBE_keyivgen)                   \
  X(125, PKCS8_encrypt)                         \
  X(127, P12_INFO_new, nullptr)                 \
  X(128, P12_INFO_add, nullptr)                 \
  X(129, P12_CTX_new, nullptr)                  \
  X(130, P12_CTX_set_default_password, nullptr) \
  X(131, P12_CTX_set_mac_password, nullptr)     \
  X(132, P12_CTX_push_X509, nullptr)            \
  X(133, P12_CTX_push_X509_ca, nullptr)         \
  X(134, P12_CTX_push_X509_CRL, nullptr)        \
  X(135, P12_CTX_push_EVP_PKEY, nullptr)        \
  X(136, P12_CTX_write_bio, nullptr)            \
  X(137, P12_CTX_get_info, nullptr)             \
  X(138, P12_CTX_get_bags, nullptr)             \
  X(139, P12_CTX_parse, nullptr)                \
  X(140, P12_CTX_read_bio, nullptr)
// PKCS8_decrypt and PKCS8_encrypt belong to this type too, so their errors are filed under
// Lib::pkcs12 and not under Lib::pem.
TARNWELL_ERROR_CODES(Pkcs12Function, TARNWELL_PKCS12_FUNCTIONS);

// Some texts say more than the names: 115 is cipher_init_error in code but prints "pkcs12 algor
// cipherinit error". Search for the text or the number when tracing a printed message, as the
// identifier may not occur in it.
#define TARNWELL_PKCS12_REASONS(X)                           \
  X(101, decode_error, "decode error")                       \
  X(102, encode_error, "encode error")                       \
  X(103, encrypt_error, "encrypt error")                     \
  X(107, key_gen_error, "key gen error")                     \
  X(109, mac_generation_error, "mac generation error")       \
  X(113, mac_verify_failure, "mac verify failure")           \
  X(115, cipher_init_error, "pkcs12 algor cipherinit error") \
  X(116, cipher_final_error, "pkcs12 cipherfinal error")     \
  X(117, pbe_crypt_error, "pkcs12 pbe crypt error")
TARNWELL_ERROR_CODES(Pkcs12Reason, TARNWELL_PKCS12_REASONS);

// Registers under Lib::pkcs12 only; the number 101 has other meanings in the reason lists of other
// libraries.
inline void ERR_load_PKCS12_strings() {
  ERR_load_strings(Lib::pkcs12, Pkcs12Function_texts, Pkcs12Reason_texts);
}

}  // namespace tarnwell
