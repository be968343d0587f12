// X509_REQ, the certification request of PKCS #10 (RFC 2986, 4), and the extensions a request or a CRMF
// certificate template asks for.
//
// Coded, kept and signed as pki/x509/certificate.h says of certificates: the signed part keeps the bytes it
// was read from, every setter marks them stale, and whoever changes a member by hand calls
// `X509_REQ_set_modified`.
#pragma once

#include "pki/crmf/template.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// CertificationRequestInfo. A new one has version 0, an empty name and key, and no attributes.
struct X509_REQ_INFO {
  ASN1_INTEGER* version;
  X509_NAME* subject;
  X509_PUBKEY* pubkey;
  STACK_OF(X509_ATTRIBUTE) * attributes;  ///< [0] IMPLICIT; never null.
  ASN1_ENCODING enc;                      ///< The bytes read; `enc.modified` makes them stale.

  // Not encoded.
  /// The extensions asked for, or null: filled from the extensionRequest attribute when a request is split,
  /// and packed into that attribute when one is built; the record frees it.
  STACK_OF(X509_EXTENSION) * extensions;
};

const ASN1_ITEM* X509_REQ_INFO_it();
X509_REQ_INFO* X509_REQ_INFO_new();
void X509_REQ_INFO_free(X509_REQ_INFO* record);
TARNWELL_OWNED(X509_REQ_INFO, X509_REQ_INFO_free);
int i2d_X509_REQ_INFO(const X509_REQ_INFO* record, uint8_t** out);
X509_REQ_INFO* d2i_X509_REQ_INFO(X509_REQ_INFO** slot, const uint8_t** in, long length);

/// CertificationRequest. Counted, and shared between threads, as `X509` is.
struct X509_REQ {
  X509_REQ_INFO* req_info;
  X509_ALGOR* sig_alg;
  ASN1_BIT_STRING* signature;

  // Not encoded.
  ReferenceCount references;
};
TARNWELL_STACK(X509_REQ);

const ASN1_ITEM* X509_REQ_it();
X509_REQ* X509_REQ_new();
void X509_REQ_free(X509_REQ* request);
TARNWELL_OWNED(X509_REQ, X509_REQ_free);
int i2d_X509_REQ(const X509_REQ* request, uint8_t** out);
X509_REQ* d2i_X509_REQ(X509_REQ** slot, const uint8_t** in, long length);

X509_REQ* d2i_X509_REQ_bio(BIO* stream, X509_REQ** slot);
/// The first "CERTIFICATE REQUEST" block (or "NEW CERTIFICATE REQUEST") on the stream; an encrypted block
/// fails without asking for a password.
X509_REQ* PEM_read_bio_X509_REQ(BIO* stream, X509_REQ** slot);
int PEM_write_bio_X509_REQ(BIO* stream, const X509_REQ* request);

/// As `X509_set_modified`.
void X509_REQ_set_modified(X509_REQ* request);

const X509_NAME* X509_REQ_get_subject_name(const X509_REQ* request);
const X509_PUBKEY* X509_REQ_get_X509_PUBKEY(const X509_REQ* request);
/// A new reference to the key, as `X509_get_pubkey` gives it.
EVP_PKEY* X509_REQ_get_pubkey(const X509_REQ* request);
const STACK_OF(X509_ATTRIBUTE) * X509_REQ_get0_attributes(const X509_REQ* request);
Nid X509_REQ_get_signature_nid(const X509_REQ* request);

// Setters, for building a request; as those of certificate.h.

int X509_REQ_set_version(X509_REQ* request, long version);
int X509_REQ_set_subject_name(X509_REQ* request, const X509_NAME* name);
int X509_REQ_set_pubkey(X509_REQ* request, EVP_PKEY* key);
/// The attributes, to be changed: the signed part is marked stale at once.
STACK_OF(X509_ATTRIBUTE) * X509_REQ_attributes_to_change(X509_REQ* request);

/// Inserts a copy into the request info's extension list, which is not encoded (see `X509_REQ_INFO`), as
/// `X509_add_ext` does.
int X509_REQ_add_ext(X509_REQ* request, const X509_EXTENSION* extension, int position);
/// The same on the template's extensions.
int CRMF_add_ext(CRMF_CERT_TEMPLATE* certificate_template, const X509_EXTENSION* extension, int position);

int X509_REQ_sign(X509_REQ* request, const EVP_PKEY* key, const EVP_MD* digest);
int X509_REQ_verify(const X509_REQ* request, const EVP_PKEY* key);

}  // namespace tarnwell
