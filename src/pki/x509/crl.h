// X509_CRL, the certificate revocation list of RFC 5280, 5.1, and its entries.
//
// Coded, kept and signed as pki/x509/certificate.h says of certificates: the signed part keeps the bytes it
// was read from, every setter marks them stale, and whoever changes a member by hand calls
// `X509_CRL_set_modified`.
#pragma once

#include "pki/x509/certificate.h"

namespace tarnwell {

/// One entry of revokedCertificates. A new one has an empty serial and an empty time.
struct X509_REVOKED {
  ASN1_INTEGER* serialNumber;
  ASN1_TIME* revocationDate;
  STACK_OF(X509_EXTENSION) * extensions;  ///< Or null; written only while it holds one.

  // Not encoded.
  int sequence;  ///< The place given by `X509_CRL_sort`, after which equal serials keep their order.
};
TARNWELL_STACK(X509_REVOKED);

const ASN1_ITEM* X509_REVOKED_it();
X509_REVOKED* X509_REVOKED_new();
void X509_REVOKED_free(X509_REVOKED* record);
TARNWELL_OWNED(X509_REVOKED, X509_REVOKED_free);
int i2d_X509_REVOKED(const X509_REVOKED* record, uint8_t** out);
X509_REVOKED* d2i_X509_REVOKED(X509_REVOKED** slot, const uint8_t** in, long length);

// An entry knows nothing of its CRL: after changing one that a CRL holds, call `X509_CRL_set_modified`.

/// Each keeps a copy; 1, or 0 for null.
int X509_REVOKED_set_serialNumber(X509_REVOKED* entry, const ASN1_INTEGER* serial);
int X509_REVOKED_set_revocationDate(X509_REVOKED* entry, const ASN1_TIME* time);
/// As `X509_add_ext`.
int X509_REVOKED_add_ext(X509_REVOKED* entry, const X509_EXTENSION* extension, int position);

/// TBSCertList. A new one has no version (version 1), an empty name, algorithm and thisUpdate, and neither
/// nextUpdate nor entries nor extensions.
struct X509_CRL_INFO {
  ASN1_INTEGER* version;  ///< Or null for version 1.
  X509_ALGOR* sig_alg;
  X509_NAME* issuer;
  ASN1_TIME* lastUpdate;                  ///< thisUpdate.
  ASN1_TIME* nextUpdate;                  ///< Or null.
  Stack<X509_REVOKED>* revoked;           ///< Or null; written only while it holds an entry.
  STACK_OF(X509_EXTENSION) * extensions;  ///< [0] EXPLICIT, or null; written only while it holds one.
  ASN1_ENCODING enc;                      ///< The bytes read; `enc.modified` makes them stale.
};

const ASN1_ITEM* X509_CRL_INFO_it();
X509_CRL_INFO* X509_CRL_INFO_new();
void X509_CRL_INFO_free(X509_CRL_INFO* record);
TARNWELL_OWNED(X509_CRL_INFO, X509_CRL_INFO_free);
int i2d_X509_CRL_INFO(const X509_CRL_INFO* record, uint8_t** out);
X509_CRL_INFO* d2i_X509_CRL_INFO(X509_CRL_INFO** slot, const uint8_t** in, long length);

/// CertificateList. Counted, and shared between threads, as `X509` is.
struct X509_CRL {
  X509_CRL_INFO* crl;
  X509_ALGOR* sig_alg;
  ASN1_BIT_STRING* signature;

  // Not encoded.
  ReferenceCount references;
  int signature_verified;  ///< Guarded by `Lock::x509_crl`; see `X509_CRL_verify_cached`.
  EVP_PKEY* verified_key;  ///< The key it was verified with, one reference; guarded likewise.
};
TARNWELL_STACK(X509_CRL);

const ASN1_ITEM* X509_CRL_it();
X509_CRL* X509_CRL_new();
void X509_CRL_free(X509_CRL* list);
TARNWELL_OWNED(X509_CRL, X509_CRL_free);
int i2d_X509_CRL(const X509_CRL* list, uint8_t** out);
X509_CRL* d2i_X509_CRL(X509_CRL** slot, const uint8_t** in, long length);
X509_CRL* X509_CRL_dup(const X509_CRL* list);

X509_CRL* d2i_X509_CRL_bio(BIO* stream, X509_CRL** slot);
/// The first "X509 CRL" block on the stream; an encrypted block fails without asking for a password.
X509_CRL* PEM_read_bio_X509_CRL(BIO* stream, X509_CRL** slot);
int PEM_write_bio_X509_CRL(BIO* stream, const X509_CRL* list);

/// As `X509_set_modified`.
void X509_CRL_set_modified(X509_CRL* list);

// Readers, as those of certificate.h.

/// The version value: 0 for version 1 (also when absent), 1 for version 2.
const X509_NAME* X509_CRL_get_issuer(const X509_CRL* list);
const ASN1_TIME* X509_CRL_get0_lastUpdate(const X509_CRL* list);
const ASN1_TIME* X509_CRL_get0_nextUpdate(const X509_CRL* list);
/// The entries in their order, or null when there are none.
const Stack<X509_REVOKED>* X509_CRL_get_REVOKED(const X509_CRL* list);
const STACK_OF(X509_EXTENSION) * X509_CRL_get0_extensions(const X509_CRL* list);
Nid X509_CRL_get_signature_nid(const X509_CRL* list);

// Setters, for issuing; as those of certificate.h.

/// 0 (version 1) leaves the field out.
int X509_CRL_set_version(X509_CRL* list, long version);
int X509_CRL_set_issuer_name(X509_CRL* list, const X509_NAME* name);
int X509_CRL_set1_lastUpdate(X509_CRL* list, const ASN1_TIME* time);
/// Null removes nextUpdate.
int X509_CRL_set1_nextUpdate(X509_CRL* list, const ASN1_TIME* time);
/// Appends the entry, which then belongs to the CRL.
int X509_CRL_add0_revoked(X509_CRL* list, Owned<X509_REVOKED> entry);
/// Puts the entries in the order of their serials, compared as signed INTEGERs, so that they are written
/// so, and numbers them in that order; equal serials keep theirs.
int X509_CRL_sort(X509_CRL* list);
int X509_CRL_add_ext(X509_CRL* list, const X509_EXTENSION* extension, int position);

int X509_CRL_sign(X509_CRL* list, const EVP_PKEY* key, const EVP_MD* digest);
int X509_CRL_verify(const X509_CRL* list, const EVP_PKEY* key);
/// As `X509_verify_cached`, under `Lock::x509_crl`.
int X509_CRL_verify_cached(X509_CRL* list, EVP_PKEY* key);

}  // namespace tarnwell
