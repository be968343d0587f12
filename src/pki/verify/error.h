// The codes of the problems that path and CRL verification record (RFC 5280, 6.1 and 6.3), and their texts.
//
// Codes 0 to 23 and 50 mean what they mean to OpenSSL; 24 to 28 are Tarnwell's own, whatever later OpenSSL
// releases give those numbers.
#pragma once

#include <cstdio>

#include "frame/error/code.h"
#include "pki/objects/verify_error.h"

namespace tarnwell {

#define TARNWELL_VERIFY_CODES(X)                                                       \
  X(0, ok, "ok")                                                                       \
  X(2, unable_to_get_issuer_cert, "unable to get issuer certificate")                  \
  X(3, unable_to_get_crl, "unable to get CRL")                                         \
  X(4, unable_to_decrypt_cert_signature, "unable to decrypt certificate signature")    \
  X(5, unable_to_decrypt_crl_signature, "unable to decrypt CRL signature")             \
  X(6, unable_to_decode_issuer_public_key, "unable to decode issuer public key")       \
  X(7, cert_signature_failure, "certificate signature failure")                        \
  X(8, crl_signature_failure, "CRL signature failure")                                 \
  X(9, cert_not_yet_valid, "certificate is not yet valid")                             \
  X(10, cert_has_expired, "certificate has expired")                                   \
  X(11, crl_not_yet_valid, "CRL is not yet valid")                                     \
  X(12, crl_has_expired, "CRL has expired")                                            \
  X(13, error_in_cert_not_before_field, "format error in certificate notBefore field") \
  X(14, error_in_cert_not_after_field, "format error in certificate notAfter field")   \
  X(15, error_in_crl_last_update_field, "format error in CRL lastUpdate field")        \
  X(16, error_in_crl_next_update_field, "format error in CRL nextUpdate field")        \
  X(17, out_of_mem, "out of memory")                                                   \
  X(18, depth_zero_self_signed_cert, "self-signed certificate")                        \
  X(19, self_signed_cert_in_chain, "self-signed certificate in certificate chain")     \
  X(20, unable_to_get_issuer_cert_locally, "unable to get local issuer certificate")   \
  X(21, unable_to_verify_leaf_signature, "unable to verify the first certificate")     \
  X(22, cert_chain_too_long, "certificate chain too long")                             \
  X(23, cert_revoked, "certificate revoked")                                           \
  X(24, cert_untrusted, "last certificate in chain is not trusted")                    \
  X(25, unknown_critical_extension, "unknown critical extension")                      \
  X(26, unused_critical_extension, "unused critical extension")                        \
  X(27, inappropriate_key_usage, "inappropriate key usage")                            \
  X(28, not_ca_certificate, "it isn't a CA's certificate")                             \
  X(50, application_verification, "application verification failure")

enum class VerifyCode : int { TARNWELL_VERIFY_CODES(TARNWELL_ERROR_ENUMERATOR) };

/// The bit of an ignore mask that passes over `code`: bit (code modulo 32), so that 50 shares bit 18.
constexpr int ignore_bit(VerifyCode code) { return 1 << (static_cast<int>(code) % 32); }

/// The text of `code` among the rows of a table of codes made with `TARNWELL_ERROR_TEXT`; "error number N"
/// for a code that it lacks, formatted in an area of the calling thread that its next call for the same
/// table overwrites.
template <const auto& table>
const char* code_text(long code) {
  for (const ErrorText& row : table) {
    if (row.code == code) return row.text;
  }
  // Room for "error number " and any 64-bit number with its sign.
  thread_local char unknown[40];
  std::snprintf(unknown, sizeof unknown, "error number %ld", code);
  return unknown;
}

/// The code's text; "error number N" for a code without one, in an area of the calling thread that its next
/// such call overwrites.
const char* X509_verify_cert_error_string(long code);

/// Whether the ignore mask passes over the code: bit (code modulo 32) is set. Code 0 is never ignored.
bool is_ignored(int code, int ignore_mask);

/// Appends a record of the code, with its text and ignored or not by the mask, to `errors`, which it makes
/// on first use; `text_of` gives the texts of another numbering of codes. Gives whether the error counts.
bool add_verify_error(Owned<Stack<X509_VERIFY_ERROR>>& errors, int code, int ignore_mask,
                      const char* (*text_of)(long) = X509_verify_cert_error_string);

}  // namespace tarnwell
