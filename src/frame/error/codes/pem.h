// Error codes of Lib::pem: PEM blocks and their encryption.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Function and reason codes are separate number ranges that overlap: 103 is PEM_ASN1_read_bio as a
// function and bad_iv_chars as a reason. A number means something only together with its library
// and its kind.
#define TARNWELL_PEM_FUNCTIONS(X) \
  X(103, PEM_ASN1_read_bio)       \
  X(105, PEM_ASN1_write_bio)      \
  X(106, PEM_do_header)           \
  X(107, PEM_get_EVP_CIPHER_INFO) \
  X(109, PEM_read_bio)            \
  X(114, PEM_write_bio)           \
  X(119, PEM_write_bio_PKCS8PrivateKey)
TARNWELL_ERROR_CODES(PemFunction, TARNWELL_PEM_FUNCTIONS);

// The identifiers have to be valid C++ names, so the readable wording is given as a third
// argument. Without it the text would be the bare identifier, for example bad_iv_chars.
#define TARNWELL_PEM_REASONS(X)                            \
  X(100, bad_base64_decode, "bad base64 decode")           \
  X(101, bad_decrypt, "bad decrypt")                       \
  X(102, bad_end_line, "bad end line")                     \
  X(103, bad_iv_chars, "bad iv chars")                     \
  X(104, bad_password_read, "bad password read")           \
  X(105, not_dek_info, "not dek info")                     \
  X(106, not_encrypted, "not encrypted")                   \
  X(107, not_proc_type, "not proc type")                   \
  X(108, no_start_line, "no start line")                   \
  X(111, read_key, "read key")                             \
  X(113, unsupported_cipher, "unsupported cipher")         \
  X(114, unsupported_encryption, "unsupported encryption") \
  X(115, error_converting_private_key, "error converting private key")
TARNWELL_ERROR_CODES(PemReason, TARNWELL_PEM_REASONS);

// The function table comes before the reason table, the same order as in the other loaders that
// pass both.
inline void ERR_load_PEM_strings() { ERR_load_strings(Lib::pem, PemFunction_texts, PemReason_texts); }

}  // namespace tarnwell
