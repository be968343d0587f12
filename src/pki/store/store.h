// X509_STORE, the certificate store: an ordered list of lookups (pki/store/lookup.h), which path
// verification asks for issuers, for certificates by issuer and serial number, and for the CRLs of an
// issuer (RFC 5280, 6.1 and 6.3); and X509_STORE_CTX, one verification's view of a store.
//
// A store is guarded by `Lock::x509_store`. The searches hold it while every lookup is asked, file reading
// included; `X509_STORE_holds_trusted`, which every verification asks, only while it takes the certificates
// of the trusted lookups.
#pragma once

#include "pki/store/lookup.h"

namespace tarnwell {

struct X509_STORE_CTX;

/// Runs the checks of a built chain; 1 when they ran to the end.
using X509_STORE_VERIFY = int (*)(X509_STORE_CTX* context);
/// Hears each check: `ok` 0 with the context's error set, or 1 when a certificate passed. 0 stops.
using X509_STORE_VERIFY_CB = int (*)(int ok, X509_STORE_CTX* context);

struct X509_STORE {
  X509_STORE() = default;
  X509_STORE(const X509_STORE&) = delete;
  X509_STORE& operator=(const X509_STORE&) = delete;
  /// Shuts down and frees every lookup, under `Lock::x509_store`.
  ~X509_STORE();

  int cache = 1;
  /// In the order in which they were added.
  Owned<Stack<X509_LOOKUP>> lookups{sk_X509_LOOKUP_new_null()};
  /// The last added; certificates and CRLs added to the store go there.
  X509_LOOKUP* default_lookup = nullptr;
  /// The defaults that `X509_STORE_CTX_init` copies into each context.
  X509_STORE_VERIFY verify = nullptr;
  X509_STORE_VERIFY_CB verify_cb = nullptr;
  void* app_data = nullptr;  ///< The application's; cleared as the store goes.
  ReferenceCount references;
  /// 0: a certificate search ends a pass at the first lookup after which it holds a candidate.
  int find_all_certificates = 0;
  /// 1: a CRL search asks every lookup.
  int find_all_crls = 1;
};

/// An empty store holding one reference.
X509_STORE* X509_STORE_new();
/// Drops one reference; the last frees the store. Null is ignored.
void X509_STORE_free(X509_STORE* store);
TARNWELL_OWNED(X509_STORE, X509_STORE_free);

/// A new lookup of the store, appended and made its default lookup; null when the store has a lookup of
/// that name, or when `X509_LOOKUP_new` fails. Lookups without a name never clash.
X509_LOOKUP* X509_STORE_add_lookup(X509_STORE* store, const X509_LOOKUP_METHOD* method, const char* name,
                                   int trusted);

/// The first lookup with that name, which stays the store's; null when there is none.
X509_LOOKUP* X509_STORE_get_lookup_by_name(X509_STORE* store, const char* name);

/// `X509_LOOKUP_add_cert` or `X509_LOOKUP_add_crl` into the default lookup; 0 without one.
int X509_STORE_add_cert(X509_STORE* store, X509* certificate);
int X509_STORE_add_crl(X509_STORE* store, X509_CRL* crl);
/// The same for the X509 of a CERT or the X509_CRL of a CRL; 0 for null.
int X509_STORE_add_CERT(X509_STORE* store, const CERT* cert);
int X509_STORE_add_CRL(X509_STORE* store, const CRL* crl);

/// 1 when an enabled lookup of the store that is trusted holds a certificate of the same DER, in its list
/// or, for a hashed directory, in the file of the certificate's subject; else 0, also for null and for a
/// certificate that cannot be encoded. The trusted mark alone cannot tell: it is the mark of an X509 that
/// other stores may share. The lists are searched by the thumbprints kept with their certificates
/// (pki/x509/comparison.h), and a certificate of the same thumbprint is then compared byte for byte.
int X509_STORE_holds_trusted(X509_STORE* store, const X509* certificate);

/// The verification of one certificate or CRL against a store. It lives on the caller's stack between
/// `X509_STORE_CTX_init` and `X509_STORE_CTX_cleanup`.
struct X509_STORE_CTX {
  X509_STORE* store = nullptr;
  X509* cert = nullptr;              ///< The target, or null; the caller's.
  Stack<X509>* untrusted = nullptr;  ///< Further certificates, or null; the caller's.
  Owned<Stack<X509>> chain;          ///< The built path from the target up, one reference each.
  int depth = 0x7fff;                ///< The most certificates the path may have above the target.
  /// What the store's defaults were at the start: the verification sets its own here, so that several may
  /// use one store at once.
  X509_STORE_VERIFY verify = nullptr;
  X509_STORE_VERIFY_CB verify_cb = nullptr;

  int error = 0;  ///< The code of the problem being reported, 0 for none.
  int error_depth = 0;
  X509* current_cert = nullptr;     ///< Of the problem; in `chain`.
  X509_CRL* current_crl = nullptr;  ///< The CRL that a problem of the CRL checks refers to.
  void* app_data = nullptr;         ///< Application data slot 0: the verification's record.
};

/// Sets the store, target and untrusted certificates, and the store's verify function and callback; no
/// chain, depth limit 32767, no error, no current certificate or CRL, no application data. 1, or 0 for a
/// null context.
int X509_STORE_CTX_init(X509_STORE_CTX* context, X509_STORE* store, X509* target, Stack<X509>* untrusted);
/// Frees the chain and clears the application data; null is ignored.
void X509_STORE_CTX_cleanup(X509_STORE_CTX* context);

/// Application data slot 0; null for a null context.
int X509_STORE_CTX_set_app_data(X509_STORE_CTX* context, void* data);
void* X509_STORE_CTX_get_app_data(const X509_STORE_CTX* context);

// The three searches. Each appends to `found`, or to a new stack when it is null, and returns it; a stack
// still empty at the end is freed and null returned. Without a store the caller's stack comes back.

/// The candidate issuers of a child with the issuer `name` and the `extensions`, which may be null: first
/// the trusted lookups, in store order, then the untrusted ones, so that trusted candidates come first.
/// Unless the store finds all, each pass ends with the first lookup after which the stack holds a
/// certificate, so that the first untrusted lookup is asked even when a trusted one found the issuer.
Stack<X509>* X509_STORE_cert_by_subject_keyid(X509_STORE_CTX* context, const X509_NAME* name,
                                              const STACK_OF(X509_EXTENSION) * extensions,
                                              Stack<X509>* found);
/// The certificates of that issuer and serial number, in the same two passes.
Stack<X509>* X509_STORE_cert_by_issuer_serial(X509_STORE_CTX* context, const X509_NAME* issuer,
                                              const ASN1_INTEGER* serial, Stack<X509>* found);
/// The CRLs of the certificate's issuer, from every lookup in store order, trusted or not; a store that does
/// not find all CRLs stops at the first lookup after which the stack holds one. `check_time` may be null.
Stack<X509_CRL>* X509_STORE_crl_by_issuer_keyid(X509_STORE_CTX* context, const X509* certificate,
                                                Stack<X509_CRL>* found, const tm* check_time);

}  // namespace tarnwell
