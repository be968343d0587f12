// X509, the certificate of RFC 5280, 4.1, as Tarnwell reads, signs and verifies it.
//
// libcrypto's template engine codes it over libcrypto's member types and our X509_PUBKEY. The signed part
// keeps the bytes it was read from, so that a signature is checked over the bytes as received and the
// certificate is written back as it came; every setter here marks them stale, and they are written afresh.
// Whoever changes a member by hand calls `X509_set_modified`.
//
// The codecs follow pki/crmf/template.h, except that the counted records are never filled in place: a
// `d2i_` puts its new record at `*slot`, dropping the reference held there.
#pragma once

#include "frame/base/shared.h"
#include "frame/base/stack.h"
#include "gost/key/public_key_info.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// TBSCertificate. A new one has no version (version 1), empty names, an empty serial, times and algorithm.
struct X509_CINF {
  ASN1_INTEGER* version;  ///< [0] EXPLICIT, or null for version 1.
  ASN1_INTEGER* serialNumber;
  X509_ALGOR* signature;
  X509_NAME* issuer;
  X509_VAL* validity;
  X509_NAME* subject;
  X509_PUBKEY* key;
  ASN1_BIT_STRING* issuerUID;             ///< [1] IMPLICIT, or null.
  ASN1_BIT_STRING* subjectUID;            ///< [2] IMPLICIT, or null.
  STACK_OF(X509_EXTENSION) * extensions;  ///< [3] EXPLICIT, or null; written only while it holds one.
  ASN1_ENCODING enc;                      ///< The bytes read; `enc.modified` makes them stale.
};

const ASN1_ITEM* X509_CINF_it();
X509_CINF* X509_CINF_new();
void X509_CINF_free(X509_CINF* record);
TARNWELL_OWNED(X509_CINF, X509_CINF_free);
int i2d_X509_CINF(const X509_CINF* record, uint8_t** out);
X509_CINF* d2i_X509_CINF(X509_CINF** slot, const uint8_t** in, long length);

/// Certificate. It is counted: `X509_up_ref` or `share` adds a holder and `X509_free` drops one. Threads
/// may share it; only the members that are not encoded change then, through their functions.
struct X509 {
  X509_CINF* cert_info;
  X509_ALGOR* sig_alg;
  ASN1_BIT_STRING* signature;

  // Not encoded.
  ReferenceCount references;
  int signature_verified;  ///< Guarded by `Lock::x509`; see `X509_verify_cached`.
  EVP_PKEY* verified_key;  ///< The key it was verified with, one reference; guarded likewise.
  int trusted;             ///< The trust anchor's mark; guarded likewise.
  uint8_t* sha1_hash;      ///< SHA-1 of the DER, 20 bytes, once computed; guarded likewise.
};
TARNWELL_STACK(X509);

const ASN1_ITEM* X509_it();
/// A new certificate with a new signed part, as `X509_CINF_new` makes it.
X509* X509_new();
/// Drops one reference; null is ignored.
void X509_free(X509* certificate);
TARNWELL_OWNED(X509, X509_free);
/// Adds one; 1, or 0 for null.
int X509_up_ref(X509* certificate);
int i2d_X509(const X509* certificate, uint8_t** out);
X509* d2i_X509(X509** slot, const uint8_t** in, long length);
/// A new certificate from the DER of this one.
X509* X509_dup(const X509* certificate);

/// One element of DER off the stream, and DER onto it.
X509* d2i_X509_bio(BIO* stream, X509** slot);

/// The first "CERTIFICATE" block (or one of its older labels) on the stream. An encrypted block fails: no
/// password is ever asked for.
X509* PEM_read_bio_X509(BIO* stream, X509** slot);
int PEM_write_bio_X509(BIO* stream, const X509* certificate);

/// The signed part is to be written afresh, and what was learnt of the certificate, its verification and
/// its thumbprint, is forgotten: to be called after a member was changed by hand.
void X509_set_modified(X509* certificate);

// Readers. They give the record's own members; null where the certificate has none.

const ASN1_INTEGER* X509_get_serialNumber(const X509* certificate);
const X509_NAME* X509_get_subject_name(const X509* certificate);
const X509_NAME* X509_get_issuer_name(const X509* certificate);
const ASN1_TIME* X509_get0_notBefore(const X509* certificate);
const ASN1_TIME* X509_get0_notAfter(const X509* certificate);
const X509_PUBKEY* X509_get_X509_PUBKEY(const X509* certificate);
/// A new reference to the subject's key, which has NOT been validated; null with an entry when it cannot be
/// decoded (X509_PUBKEY_get).
EVP_PKEY* X509_get_pubkey(const X509* certificate);
const STACK_OF(X509_EXTENSION) * X509_get0_extensions(const X509* certificate);
/// The algorithm named inside the signed part; `Nid::undef` when it is not registered.
Nid X509_get_signature_nid(const X509* certificate);
/// The outer algorithm and the signature value; either output may be null.
void X509_get0_signature(const ASN1_BIT_STRING** signature, const X509_ALGOR** algorithm,
                         const X509* certificate);

// Setters, for issuing. Each keeps a copy of what it is given and marks the signed part stale; 1, or 0 for
// a null argument.

/// 0 (version 1) leaves the field out.
int X509_set_version(X509* certificate, long version);
int X509_set_serialNumber(X509* certificate, const ASN1_INTEGER* serial);
int X509_set_issuer_name(X509* certificate, const X509_NAME* name);
int X509_set_subject_name(X509* certificate, const X509_NAME* name);
int X509_set1_notBefore(X509* certificate, const ASN1_TIME* time);
int X509_set1_notAfter(X509* certificate, const ASN1_TIME* time);
/// The key as `X509_PUBKEY_set` writes it, by its `save_parameters`.
int X509_set_pubkey(X509* certificate, EVP_PKEY* key);

/// Inserts a copy of the extension at `position`, or at the end when it is negative or past the end; 1,
/// or 0 with an entry.
int X509_add_ext(X509* certificate, const X509_EXTENSION* extension, int position);
/// Drops every extension.
void X509_clear_extensions(X509* certificate);

/// Signs with the key and the digest record (gost/evp/names.h), naming the algorithm in both places; the
/// length of the signature, or 0 with an entry.
int X509_sign(X509* certificate, const EVP_PKEY* key, const EVP_MD* digest);

/// 1 when the signature is good under the key; 0 when it is not, and when the algorithm identifiers inside
/// and outside the signed part differ (RFC 5280, 4.1.1.2); -1 when it cannot be checked: the algorithm is
/// unknown, the key does not fit it, or the signature BIT STRING has unused bits. An entry unless 1.
int X509_verify(const X509* certificate, const EVP_PKEY* key);

/// `X509_verify` remembered: 1 at once when the certificate was last found good with this same key,
/// otherwise the check itself, whose result 1 (only that) is kept with a reference to the key. The mark
/// and the key are read, and written, each in one holding of `Lock::x509`.
int X509_verify_cached(X509* certificate, EVP_PKEY* key);

/// The trust anchor's mark, under `Lock::x509`.
int X509_get_trusted(const X509* certificate);
void X509_set_trusted(X509* certificate, int trusted);

/// Whether the private key goes with the certificate's public key (gost/key/validation.h, `is_key_pair`):
/// 1, or 0 with an entry.
int X509_check_private_key(const X509* certificate, const EVP_PKEY* key);

}  // namespace tarnwell
