// Verification of the signers of a parsed signedData or signedAndEnvelopedData (RFC 5652, 5.4 and 5.6; RFC
// 2315, 9.3): each SignerInfo becomes a CMS_SIGNATURE with the signer's certificate, the validity of its
// path, the result of the signature check, the ESS signing-certificate binding (RFC 5035, 5.4) and the
// countersignatures (RFC 5652, 11.4), and a list of coded problems.
//
// A TRAP for callers: `CMS_verify` gives 1 when every signer could be examined, also when a signature is bad,
// a path is invalid, or the message has no signer at all. Read the signature list of the CMS
// (`cms->signatures`): check the number of signers and, for each, both the certificate status and the
// signature status. A signer named by subjectKeyIdentifier, or whose certificate is found nowhere, stays
// -1/-1: it was not examined.
//
// Failures push entries of Lib::pkcs7 under function CMS_verify and return 0; lack of memory is
// `std::bad_alloc`.
//
// pki/upcalls.h declares `CMS_create_store`, the store of a message's own certificates and CRLs.
#pragma once

#include <ctime>

#include "frame/error/code.h"
#include "messages/cms/cms.h"
#include "pki/upcalls.h"

namespace tarnwell {

/// The codes of the problems a signer's examination records, and `CMS_verify_error_string`'s texts. They have
/// a numbering of their own: path verification's codes (pki/verify/error.h) mean other things by these.
#define TARNWELL_CMS_VERIFY_CODES(X)                               \
  X(0, ok, "ok")                                                   \
  X(1, signature_failure, "signature failure")                     \
  X(2, out_of_memory, "out of memory")                             \
  X(3, internal_error, "internal error")                           \
  X(4, missing_signing_certificate, "missing signing certificate") \
  X(5, invalid_signing_certificate, "invalid signing certificate") \
  X(6, certificate_signature_failure, "certificate signature failure")

enum class CmsVerifyCode : int { TARNWELL_CMS_VERIFY_CODES(TARNWELL_ERROR_ENUMERATOR) };

/// Verifies a parsed signedData (decoded first when it was not), whose detached content, if any, was fed
/// before: the store replaces the object's, the content is read through the digests into the saved content,
/// and `CMS_verify_signer_infos` examines the signers. `ignore_mask` and `check_time` (null: now, UTC) go
/// unchanged to `_CERT_verify` (pki/verify/verify.h). 1 when every signer was recorded (see the trap above);
/// 0 for a missing argument or store (reason 12), another type or missing detached content (reason 33), or
/// a content stream that fails.
int CMS_verify(CMS* cms, X509_STORE* store, int ignore_mask, const tm* check_time);

/// The per-signer examination, on a message whose content was read to its end through the content stream:
/// the signature list is made anew, one record a SignerInfo in order. Certificates the message lacks are
/// looked for in `store`; paths are verified against the object's store, which `CMS_verify` sets. A signer's
/// problems are recorded in its record and fail nothing, and the entries its examination pushed are taken off
/// the thread's queue again. 1, or 0 for another type (reason 12) or a record that could not be made (reason
/// 33).
int CMS_verify_signer_infos(CMS* cms, X509_STORE* store, int ignore_mask, const tm* check_time);

/// Appends an error of `code` to the signer's list (made on first use), ignored when `ignore_mask` passes
/// over the code (bit code modulo 32; code 0 never). An error not ignored sets the signature status to 0. 0,
/// with the status 0, when it could not be recorded.
int CMS_SIGNATURE_add_verify_error(CMS_SIGNATURE* signature, int code, int ignore_mask);

/// The code's text; "error number N" for another, formatted in an area of the calling thread that its next
/// call for such a code overwrites.
const char* CMS_verify_error_string(long code);

}  // namespace tarnwell
