// The setters by which a message is put together before its content is streamed (RFC 5652, 5 and 7):
// signers, certificates, CRLs, a detached signature and a nested content.
//
// They push one entry of Lib::pkcs7 under their own function and return 0 or null on failure; a record or
// reference they are given stays the caller's when they fail.
#pragma once

#include "messages/pkcs7/record.h"

namespace tarnwell {

/// What `PKCS7_ctrl` does.
enum class Pkcs7Control : int {
  set_detached = 1,  ///< signedData: `argument` 1 leaves the content out, 0 carries it.
  get_detached = 2,  ///< signedData: 1 when the content is left out.
};

/// Appends `signer`, which the record owns from then on, to a signedData or signedAndEnvelopedData, and
/// its digest algorithm to the message's set unless one of the same OID is there (RFC 5652, 5.1). 1 or 0.
int PKCS7_add_signer(PKCS7* record, PKCS7_SIGNER_INFO* signer);

/// A new SignerInfo for the certificate and key (`PKCS7_SIGNER_INFO_set`), added by `PKCS7_add_signer`; it
/// stays the record's. Null on failure.
PKCS7_SIGNER_INFO* PKCS7_add_signature(PKCS7* record, const X509* certificate, EVP_PKEY* key,
                                       const EVP_MD* digest);

/// Adds a reference to the certificate, or the CRL, to a signedData or signedAndEnvelopedData. 1 or 0.
int PKCS7_add_certificate(PKCS7* record, X509* certificate);
int PKCS7_add_crl(PKCS7* record, X509_CRL* crl);

/// For `get_detached` 0 or 1, for `set_detached` 1; 0 with an entry for a record that is no signedData.
long PKCS7_ctrl(PKCS7* record, Pkcs7Control command, long argument);

/// Makes `content`, of which the record takes one reference, the encapsulated content of a signedData or
/// digestedData. An envelopedData takes its type as that of the content it encrypts, and gets version 2
/// for a signedData when the record has `CmsFlag::signed_content_version_2` (RFC 2315, 10.1). 1 or 0.
int PKCS7_set_content(PKCS7* record, PKCS7* content);

/// The first certificate of the list with that issuer and serial number, which stays the list's; null when
/// there is none.
X509* X509_find_by_issuer_and_serial(const Stack<X509>* certificates, const X509_NAME* issuer,
                                     const ASN1_INTEGER* serial);

}  // namespace tarnwell
