// Error codes of Lib::evp: digest, cipher and key records.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Numbers the failures of the digest, cipher and key record functions and attaches the texts that
// turn a pair of numbers into a readable report. Function 101 with reason 100 reads as
// EVP_DecryptFinal and "bad decrypt"; neither number says enough alone, because function 100 does
// not exist and reason 101 is "bn decode error". Entries 122 to 124 pass nullptr, while 130 and
// 131 after them have texts again, so a high number is no sign that the text is absent.
#define TARNWELL_EVP_FUNCTIONS(X)           \
  X(101, EVP_DecryptFinal)                  \
  X(102, EVP_MD_CTX_copy)                   \
  X(106, EVP_PKCS82PKEY)                    \
  X(108, EVP_PKEY2PKCS8)                    \
  X(109, EVP_PKEY_copy_parameters)          \
  X(112, EVP_PKEY_new)                      \
  X(113, EVP_SignFinal)                     \
  X(114, EVP_VerifyFinal)                   \
  X(115, PKCS5_PBE_keyivgen)                \
  X(116, PKCS5_v2_PBE_keyivgen)             \
  X(117, EVP_PBE_CipherInit)                \
  X(118, EVP_PKEY_encrypt_opaque)           \
  X(119, EVP_PKEY_decrypt_opaque)           \
  X(120, EVP_PKEY_generate_pubkey)          \
  X(122, EVP_PKEY_read_buffer, nullptr)     \
  X(123, EVP_PKEY_get_keyid, nullptr)       \
  X(124, EVP_PKEY_is_pubkey_valid, nullptr) \
  X(130, EVP_DigestInit)                    \
  X(131, EVP_CipherInit)
// The gaps, such as 103 to 105 and 125 to 129, mean that the numbers cannot serve as positions in
// the list: EVP_PKCS82PKEY is 106 but stands third.
TARNWELL_ERROR_CODES(EvpFunction, TARNWELL_EVP_FUNCTIONS);

// The text may say more than the identifier: no_sign_function reads "no sign function configured",
// and unknown_broken_type starts with "pkcs8". To get from a printed message to the code that
// raised it, find the message here first and then search for the identifier. Changing a text
// leaves the code as it is, whereas changing a number alters what callers compare against.
#define TARNWELL_EVP_REASONS(X)                                                  \
  X(100, bad_decrypt, "bad decrypt")                                             \
  X(101, bn_decode_error, "bn decode error")                                     \
  X(102, bn_pubkey_error, "bn pubkey error")                                     \
  X(103, cipher_parameter_error, "cipher parameter error")                       \
  X(104, decode_error, "decode error")                                           \
  X(105, different_key_types, "different key types")                             \
  X(106, encode_error, "encode error")                                           \
  X(108, input_not_initialized, "input not initialized")                         \
  X(111, missing_parameters, "missing parmaters")                                \
  X(112, no_dsa_parameters, "no dsa parameters")                                 \
  X(113, no_r3410_parameters, "no r3410 parameters")                             \
  X(114, no_sign_function, "no sign function configured")                        \
  X(115, no_verify_function, "no verify function configured")                    \
  X(116, unknown_broken_type, "pkcs8 unknown broken type")                       \
  X(117, unknown_pbe_algorithm, "unknown pbe algorithm")                         \
  X(118, keygen_failure, "keygen failure")                                       \
  X(119, unsupported_cipher, "unsupported cipher")                               \
  X(120, unsupported_key_length, "unsupported keylength")                        \
  X(121, unsupported_key_derivation, "unsupported key derivation function")      \
  X(123, unsupported_prf, "unsupported prf")                                     \
  X(124, unsupported_private_key_algorithm, "unsupported private key algorithm") \
  X(125, unsupported_salt_type, "unsupported salt type")                         \
  X(126, wrong_final_block_length, "wrong final block length")                   \
  X(127, wrong_public_key_type, "wrong public key type")                         \
  X(128, no_ecgost_parameters, "no ECGOST parameters")                           \
  X(129, no_password_callback, "no password callback")
TARNWELL_ERROR_CODES(EvpReason, TARNWELL_EVP_REASONS);

// Being inline, this can be defined in every source file that includes the header and still count
// as one function.
inline void ERR_load_EVP_strings() { ERR_load_strings(Lib::evp, EvpFunction_texts, EvpReason_texts); }

}  // namespace tarnwell
