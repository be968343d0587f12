// Verifying web-form data against the signature text that `FORM_sign` wrote (signing.h has the versions).
//
// The checks answer with a `FormStatus` (status.h): `ok`, or `signature_failure` with the entries of
// Lib::form. Versions 1 and 2 are checked with a public key, versions 3-5 with a certificate, which alone may
// be the signer's: the certificates inside the message are passed over, and the path of the given one is not
// judged, for the caller has chosen to trust it.
//
// A TRAP for callers: a good status for versions 1 and 5 (and for a version-3 text relabelled 5) says that
// the unescaped data was signed, and that text no longer shows where one field ends and the next begins.
// Take the fields from the data output, which holds what was verified, and never split the text received.
#pragma once

#include "frame/base/buffer.h"
#include "frame/base/flags.h"
#include "gost/key/key.h"
#include "pki/x509/certificate.h"
#include "pki/x509/request.h"

namespace tarnwell {

/// How the data is given to the verification.
enum class FormFlag : int {
  none = 0,
  /// Already unescaped: version 5 is not unescaped again, and version 4, which signs escaped data, is escaped
  /// afresh as a form would send it.
  unescaped_data = 0x1,
};
TARNWELL_FLAGS(FormFlag);

/// The version of a signature text: that of "SignVersion=", or 4 when it has none; 0 with an entry when the
/// text is null, does not parse, or names no version from 1 to 5.
int FORM_get_version(const char* text);

/// Verifies `length` bytes of `data`, or the zero-terminated data for a length of 0, against the signature
/// text: versions 1 and 2 with `key`, versions 3-5 with `certificate`. The version found goes to `*version`.
/// Versions 1 and 5 are unescaped first, version 5 not with `FormFlag::unescaped_data`. Version 4 with that
/// flag is escaped afresh, each 'name=value' piece with the safe characters "@*_-.", then "*_-.", then "_-.",
/// until one verifies; a non-empty piece without '=' fails it, and empty pieces stay, so that every byte is
/// verified.
///
/// `FormStatus::ok`, or `FormStatus::signature_failure`, also at once for null data, text, key or version
/// output. On success `*verified`, when `verified` is given and `*verified` is null, receives the data that
/// was verified, unescaped for versions 1 and 5; version 4 escaped afresh gives none.
int FORM_verify_by_key(const char* data, int length, const char* text, const EVP_PKEY* key, int* version,
                       X509* certificate, FormFlag flags, BUFFER** verified);

/// `FORM_verify_by_key` with the certificate and its public key.
int FORM_verify_ex(const char* data, int length, const char* text, X509* certificate, int* version,
                   FormFlag flags, BUFFER** verified);
int FORM_verify(const char* data, int length, const char* text, X509* certificate, int* version);

/// `FORM_verify_by_key` with the public key of a certification request (RFC 2986) and no certificate: only
/// versions 1 and 2 can verify.
int FORM_verify_by_request_ex(const char* data, int length, const char* text, const X509_REQ* request,
                              int* version, FormFlag flags);
int FORM_verify_by_request(const char* data, int length, const char* text, const X509_REQ* request,
                           int* version);

/// The check of versions 1 and 2 over `length` bytes of the data as they are, or the zero-terminated data for
/// a length of 0. The text must hold exactly "SignVersion=" (1 or 2) and "SignDate=", in that order, and
/// "Signature=", and the date must be a time as `FORM_sign` writes it ("YYMMDDhhmmssZ", from 2050 on
/// "YYYYMMDDhhmmssZ"): the digest runs over the data and the fields with nothing between them, so any other
/// field, or other text in the date, could carry the end of the data.
/// The FORM_SIGN of "Signature=" must be good over the data, then "SignVersion=" and "SignDate=", each as
/// name then value, under the key. `FormStatus::ok` or `FormStatus::signature_failure`.
int FORM_verify_signature(const char* data, int length, const char* text, const EVP_PKEY* key);

/// The check of versions 3-5: the detached signedData of the text (RFC 5652, 5.4) must verify over the data,
/// taken as `FORM_verify_signature` takes it, with at least one signer and every signature good, by the
/// certificate alone. `ignore_mask` goes to `CMS_verify`. `FormStatus::ok` or
/// `FormStatus::signature_failure`.
int FORM_verify_cms_signature(const char* data, int length, const char* text, X509* certificate,
                              int ignore_mask);

/// A new buffer with the DER of the CMS of a version 3-5 text; null with an entry for a null text, one that
/// does not parse, or a value that does not decode, and null without one for versions 1 and 2.
BUFFER* FORM_CMS_decode(const char* text);

}  // namespace tarnwell
