// Signing web-form data: the short text of signature fields that travels with the URL-encoded data of a form
// (HTML 4.01, 17.13.4).
//
// | version | what is signed                                | the text written                            |
// |---------|-----------------------------------------------|---------------------------------------------|
// | 1       | the unescaped data, then "SignVersion=" and   | "SignVersion=1&SignDate=...&Signature=..."  |
// |         | "SignDate=", each as name then value          |                                             |
// | 2       | the data as given, then the same two fields   | "SignVersion=2&SignDate=...&Signature=..."  |
// | 3       | the data as given                             | "SignVersion=3&Signature=..."               |
// | 4       | the data as given                             | the value alone                             |
// | 5       | the unescaped data                            | "SignVersion=5&Signature=..."               |
//
// The value of versions 1 and 2 is a FORM_SIGN (signature_value.h), that of versions 3-5 a detached CMS
// signedData of id-data with a signingTime (RFC 5652, 5), both as escaped base64 (encoding.h); "SignDate=" is
// the signing time as the text of a UTCTime (RFC 5280, 4.1.2.5.1), in UTC.
//
// A TRAP for callers: unescaping drops every '&', and versions 3-5 do not sign "SignVersion=". What versions
// 1 and 5 sign therefore does not show where one field ends and the next begins ('a=1&b=2' and 'a=1b=2' are
// signed alike), and a version-3 text relabelled 5 verifies over other fields. Take the fields from the data
// that verification hands back, never by splitting the text received again.
#pragma once

#include "frame/object/nid.h"
#include "gost/evp/digest.h"
#include "gost/key/key.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// The versions of the table above.
inline constexpr int first_form_version = 1;
inline constexpr int last_form_version = 5;

/// Signs `length` bytes of `data` with the key, whose certificate is `certificate`. For versions 1 and 5 a
/// length of 0 means that the data is zero-terminated; for the others it means no data. Versions 1 and 2
/// sign with MD5 and RSA unless the key is a DSA key (SHA-1) or a GOST key whose certificate names its kind:
/// r3410WithR3411 or ecr3410WithR3411 for our own keys, the CryptoPro algorithms of GOST R 34.11-94 for
/// GOST R 34.10-2001 and 34.10-94 keys (RFC 4491, 2.2); GOST R 34.10-2012 keys sign with versions 3-5 only.
/// Versions 3-5 sign with the key's own digest, and SHA-1 for RSA. `FormStatus::ok` with a new
/// zero-terminated text at `*output`, to be freed with `CADB_free`, or `FormStatus::signing_error` with the
/// entries of Lib::form.
int FORM_sign(const char* data, int length, char** output, X509* certificate, EVP_PKEY* key, int version);

/// The digest record of a signature algorithm of versions 1 and 2, by the NID of its identifier; null for
/// any other, md2WithRSAEncryption among them: no installed provider computes MD2.
const EVP_MD* form_signature_digest(Nid algorithm);

}  // namespace tarnwell
