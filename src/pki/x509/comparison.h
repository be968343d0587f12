// Finding and comparing certificates and CRLs, and the identifier of a certificate's key.
//
// `EVP_PKEY_cmp`, which compares public keys, is in gost/key/validation.h.
#pragma once

#include "gost/evp/digest.h"
#include "pki/x509/crl.h"

namespace tarnwell {

/// The length of a certificate's thumbprint: SHA-1 over its DER.
constexpr int sha1_thumbprint_size = 20;

/// The first certificate whose SHA-1 over its DER equals the 20 bytes, or null. Each digest is computed once
/// and kept with its certificate; a certificate that cannot be encoded is passed over.
X509* X509_find_by_sha1_thumbprint(const Stack<X509>* certificates, const uint8_t* thumbprint);

/// Writes the 20 bytes of SHA-1 over the certificate's DER, in the digest's own byte order (FIPS 180-4), at
/// `thumbprint`: computed once and kept with the certificate until `X509_set_modified`, also when threads
/// ask at once. 1, or 0 for null and for a certificate that cannot be encoded.
int X509_get_sha1_thumbprint(const X509* certificate, uint8_t* thumbprint);

/// 0 when both DER encodings are equal, byte for byte; else -1, also for null.
int X509_compare(const X509* a, const X509* b);

/// 0 when both signature values are equal; else -1, also for null. Nothing else is compared.
int X509_CRL_compare(const X509_CRL* a, const X509_CRL* b);

/// 0 when the issuer names are equal as libcrypto's `X509_NAME_cmp` compares them (case, spaces and string
/// type folded) and the serials are equal; otherwise the first difference, names first. Null sorts first.
int X509_issuer_and_serial_cmp(const X509* a, const X509* b);
/// The same of a certificate against the issuer name and serial number sought for one; a null certificate
/// sorts first, a null name or serial after any certificate.
int X509_issuer_and_serial_cmp(const X509* certificate, const X509_NAME* issuer, const ASN1_INTEGER* serial);

/// The digest of the bits of the certificate's subjectPublicKey (RFC 5280, 4.2.1.2, method 1), in the byte
/// order of the digest record, and its length in `*length`: 1, or 0 with the entry (x509, X509_get_keyid,
/// invalid parameter) for a missing argument.
int X509_get_keyid(const X509* certificate, const EVP_MD* digest, uint8_t* output, int* length);

}  // namespace tarnwell
