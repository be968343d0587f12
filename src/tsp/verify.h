// Verification of a time-stamp token (RFC 3161, 2.4.2 and 2.3): its form, its one signature and the
// signer's path against the trusted authorities, the signer's extendedKeyUsage of id-kp-timeStamping alone,
// and, when the request is at hand, that the token answers it.
//
// Every check that fails records a numbered error (the table of `TSP_verify_error_string`) on the token and
// pushes entries under (Lib::tsp, TspFunction::TIME_STAMP_TOKEN_verify). A results record keeps the public
// code of its own verification: the first error of the signer's path, of its signature, or of the token.
#pragma once

#include "frame/error/code.h"
#include "messages/cms/verify.h"
#include "pki/objects/crl.h"
#include "pki/store/store.h"
#include "tsp/request.h"
#include "tsp/token.h"

namespace tarnwell {

/// The codes that a verification records on a token, and their texts; the first seven are those of a CMS
/// signer's examination (messages/cms/verify.h).
#define TARNWELL_TOKEN_VERIFY_CODES(X)                                                 \
  TARNWELL_CMS_VERIFY_CODES(X)                                                         \
  X(7, no_signature, "no signature")                                                   \
  X(8, invalid_content_type, "invalid content type")                                   \
  X(9, invalid_encapsulated_content_type, "invalid encapsulated content type")         \
  X(10, too_many_signatures, "too many signatures")                                    \
  X(11, invalid_signature, "invalid signature")                                        \
  X(12, invalid_signer_certificate, "invalid signer's certificate")                    \
  X(13, invalid_token_version, "invalid token version")                                \
  X(14, mismatched_tsa_name, "mismatched TSA's name")                                  \
  X(15, mismatched_message_imprint, "mismatched message imprint")                      \
  X(16, mismatched_nonce, "mismatched nonce")                                          \
  X(17, missing_nonce, "missing nonce")                                                \
  X(18, missing_extended_key_usage, "missing extendedKeyUsage extension")              \
  X(19, extended_key_usage_not_critical, "extendedKeyUsage extension is not critical") \
  X(20, too_many_purposes, "too many purposes in extendedKeyUsage extension")          \
  X(21, time_stamping_purpose_not_found, "id-kp-timeSamping purpose not found in extendedKeyUsage extension")

enum class TokenVerifyCode : int { TARNWELL_TOKEN_VERIFY_CODES(TARNWELL_ERROR_ENUMERATOR) };

/// The trust material: a store of up to four lookups of the local method, made on first use ("trusted",
/// "intermediate", "untrusted", "crl"), and the ignore mask handed to path verification.
struct VERIFY_CTX {
  Owned<X509_STORE> store;
  int32_t ignore_mask = 0;  ///< Bit (code modulo 32) tolerates a path error of that code.
};

/// An empty store; null after (tsp, 180, 33), or (tsp, 180, 11) when the store cannot be made.
VERIFY_CTX* VERIFY_CTX_new();
void VERIFY_CTX_free(VERIFY_CTX* context);
TARNWELL_OWNED(VERIFY_CTX, VERIFY_CTX_free);
int VERIFY_CTX_add_trusted_ca(VERIFY_CTX* context, const CERT* cert);
int VERIFY_CTX_add_intermediate_ca(VERIFY_CTX* context, const CERT* cert);
int VERIFY_CTX_add_cert(VERIFY_CTX* context, const CERT* cert);
int VERIFY_CTX_add_crl(VERIFY_CTX* context, const CRL* crl);
int VERIFY_CTX_set_flags(VERIFY_CTX* context, int32_t ignore_mask);
/// 0 for null.
int32_t VERIFY_CTX_get_flags(const VERIFY_CTX* context);

/// Runs the checks in order, recording the first failure; without a request the token's form, signature
/// and signer decide. 1 valid, 0 not.
int TIME_STAMP_TOKEN_verify(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request, VERIFY_CTX* context);
/// Appends an error of `code`, ignored when the code is not 0 and its bit is set in `ignore_mask`; one not
/// ignored clears the valid flag. 0, with the flag cleared, when it cannot be recorded.
int TIME_STAMP_TOKEN_add_verify_error(TIME_STAMP_TOKEN* token, int code, int32_t ignore_mask);
/// The code's text; "error number N" for another, formatted in an area of the calling thread that its next
/// such call overwrites.
const char* TSP_verify_error_string(long code);
/// A new decomposed copy of the first signer's certificate as the message's signer records hold it: the one
/// that the last verification examined, or, before any, the certificate of the message that the signer
/// names, not yet verified. The caller's.
CERT* TIME_STAMP_TOKEN_get_signing_cert(const TIME_STAMP_TOKEN* token);

/// What one verification found.
struct TOKEN_VERIFY_RESULTS {
  Shared<TIME_STAMP_TOKEN> token;
  int valid = 0;
  int error = -1;  ///< The public code, fixed when the verification ends.
};

/// Frees the record and drops its reference to the token; null is ignored.
void TOKEN_VERIFY_RESULTS_free(TOKEN_VERIFY_RESULTS* results);
TARNWELL_OWNED(TOKEN_VERIFY_RESULTS, TOKEN_VERIFY_RESULTS_free);

/// A record of a certificate verification, {error -1, valid 0}; the client fills none.
struct CERT_VERIFY_RESULTS {
  int error = -1;
  int valid = 0;
};

/// Null after (tsp, 225, 33).
CERT_VERIFY_RESULTS* TSP_CERT_VERIFY_RESULTS_new();
void CERT_VERIFY_RESULTS_free(CERT_VERIFY_RESULTS* results);

}  // namespace tarnwell
