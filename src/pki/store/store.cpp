/*
 * Keeps the ordered lookups of a store and spreads each request over them. Additions go to the
 * default lookup alone, while searches walk the list and gather matches in one stack, all under
 * the store lock. That lock must be recursive, because these functions call one another and the
 * lookup functions while they hold it. The trust check differs: it copies what it needs under the
 * lock and compares afterwards. A context only borrows its store, target and untrusted
 * certificates, so these must outlive its use.
 */
#include "pki/store/store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/base/lock.h"
#include "pki/objects/crl.h"
#include "pki/store/methods.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// Asks the lookups of the trusted pass, then of the untrusted one, in store order. Unless the store finds
/// all, a pass ends with the first lookup after which the stack holds a certificate, so that one found in
/// a trusted lookup still has the first untrusted lookup asked.
Stack<X509>* certificate_search(X509_STORE_CTX* context, Stack<X509>* found, auto&& ask) {
  if (context == nullptr || context->store == nullptr) return found;
  const X509_STORE& store = *context->store;
  const GlobalLock held{Lock::x509_store};
  // Takes over the caller's stack. If it is still empty at the end it is freed here and null
  // returned, so the caller must go on with the returned pointer and drop the one passed in.
  Owned<Stack<X509>> candidates{found != nullptr ? found : sk_X509_new_null()};
  for (const int trusted : {1, 0}) {
    for (X509_LOOKUP* lookup : *store.lookups) {
      if (lookup->trusted != trusted) continue;
      // The slot's result is dropped: a lookup that is disabled or cannot be searched just adds
      // nothing, and the pass goes on.
      ask(lookup, candidates.get(), store.find_all_certificates);
      // The test counts the whole stack, not what this lookup added. With trusted lookups A and B
      // and untrusted C and D, where only B has a match, A, B and C are asked and D is not. If the
      // caller's stack already held a certificate, only A and C would be asked.
      if (store.find_all_certificates == 0 && sk_X509_num(candidates.get()) > 0) break;
    }
  }
  return sk_X509_num(candidates.get()) > 0 ? candidates.release() : nullptr;
}

using Thumbprint = std::array<uint8_t, sha1_thumbprint_size>;

/// Whether `held` has the DER of the certificate with that thumbprint: it is the same record, or its kept
/// thumbprint is the same and so, byte for byte, is its DER, since SHA-1 collisions can be made.
bool same_der(const X509& held, const X509& certificate, const Thumbprint& thumbprint) {
  if (&held == &certificate) return true;
  Thumbprint own{};
  // The cheap thumbprint test comes before the full comparison, and a held certificate whose
  // thumbprint cannot be had counts as different.
  return X509_get_sha1_thumbprint(&held, own.data()) == 1 && own == thumbprint &&
         X509_compare(&held, &certificate) == 0;
}

}  // namespace

X509_STORE::~X509_STORE() {
  const GlobalLock held{Lock::x509_store};
  // Every lookup is shut down before the first one is freed, so a shutdown slot still finds the
  // whole list in place.
  for (X509_LOOKUP* lookup : *lookups) X509_LOOKUP_shutdown(lookup);
  // Freed here rather than left to the member's own destructor, which would run after `held` has
  // given up the lock.
  lookups.reset();
}

X509_STORE* X509_STORE_new() { return new X509_STORE; }

void X509_STORE_free(X509_STORE* store) { drop_reference(store); }

X509_LOOKUP* X509_STORE_add_lookup(X509_STORE* store, const X509_LOOKUP_METHOD* method, const char* name,
                                   int trusted) {
  if (store == nullptr) return nullptr;
  const GlobalLock held{Lock::x509_store};
  // The name check and the append share one hold of the lock; otherwise two threads could both
  // find the name free and both add it.
  if (X509_STORE_get_lookup_by_name(store, name) != nullptr) return nullptr;
  Owned<X509_LOOKUP> lookup{X509_LOOKUP_new(method, name, trusted)};
  if (!lookup) return nullptr;
  lookup->store = store;
  // The pointer is taken before the move below, which hands the lookup to the list. The default is
  // thus a borrowed pointer to an element that the list owns.
  store->default_lookup = lookup.get();
  store->lookups->adopt(std::move(lookup));
  return store->default_lookup;
}

X509_LOOKUP* X509_STORE_get_lookup_by_name(X509_STORE* store, const char* name) {
  // A null name matches nothing, which is why lookups without a name can be added repeatedly.
  if (store == nullptr || name == nullptr) return nullptr;
  const GlobalLock held{Lock::x509_store};
  const auto named = std::ranges::find_if(
      *store->lookups, [&](const X509_LOOKUP* lookup) { return lookup->name && *lookup->name == name; });
  return named == store->lookups->end() ? nullptr : *named;
}

int X509_STORE_add_cert(X509_STORE* store, X509* certificate) {
  if (store == nullptr) return 0;
  const GlobalLock held{Lock::x509_store};
  return store->default_lookup == nullptr ? 0 : X509_LOOKUP_add_cert(store->default_lookup, certificate);
}

int X509_STORE_add_crl(X509_STORE* store, X509_CRL* crl) {
  if (store == nullptr) return 0;
  const GlobalLock held{Lock::x509_store};
  return store->default_lookup == nullptr ? 0 : X509_LOOKUP_add_crl(store->default_lookup, crl);
}

int X509_STORE_add_CERT(X509_STORE* store, const CERT* cert) {
  return cert == nullptr ? 0 : X509_STORE_add_cert(store, cert->certificate.get());
}

int X509_STORE_add_CRL(X509_STORE* store, const CRL* crl) {
  return crl == nullptr ? 0 : X509_STORE_add_crl(store, crl->crl.get());
}

int X509_STORE_holds_trusted(X509_STORE* store, const X509* certificate) {
  Thumbprint thumbprint{};
  // The thumbprint is computed once, before the lock is taken, and then serves for each comparison
  // below.
  if (store == nullptr || X509_get_sha1_thumbprint(certificate, thumbprint.data()) == 0) return 0;

  // Every verification asks: the lock is held only to take the trusted certificates and directories.
  std::vector<Shared<X509>> held;
  std::vector<std::string> directories;
  {
    const GlobalLock locked{Lock::x509_store};
    for (const X509_LOOKUP* lookup : *store->lookups) {
      if (lookup->disabled != 0 || lookup->trusted != 1) continue;
      // Each certificate gets a reference of its own, so it stays alive for the comparison after
      // the lock is released, even if the store is freed meanwhile.
      for (X509* kept : *lookup->certificates) held.push_back(share(kept));
      if (lookup->method != X509_LOOKUP_hash()) continue;
      if (std::optional<std::string> directory = hashed_directory_of(*lookup)) {
        directories.push_back(*std::move(directory));
      }
    }
  }
  const auto same = [&](const Shared<X509>& kept) { return same_der(*kept, *certificate, thumbprint); };
  const auto in_file = [&](const std::string& directory) {
    return hashed_directory_holds(directory, *certificate);
  };
  // The certificates in memory are tried first; files are read only when none of them matches, and
  // then without the lock, so slow reading does not hold up other users of the stores.
  return std::ranges::any_of(held, same) || std::ranges::any_of(directories, in_file) ? 1 : 0;
}

int X509_STORE_CTX_init(X509_STORE_CTX* context, X509_STORE* store, X509* target, Stack<X509>* untrusted) {
  if (context == nullptr) return 0;
  *context = X509_STORE_CTX{};
  // The reset above also frees a chain left from an earlier use of the context. No reference to
  // the store is taken here.
  context->store = store;
  context->cert = target;
  context->untrusted = untrusted;
  if (store != nullptr) {
    context->verify = store->verify;
    context->verify_cb = store->verify_cb;
  }
  return 1;
}

void X509_STORE_CTX_cleanup(X509_STORE_CTX* context) {
  if (context == nullptr) return;
  context->chain.reset();
  // This pointed into the chain just freed, so it must not survive it. The error code and depth
  // are left as they are and can still be read after the cleanup.
  context->current_cert = nullptr;
  context->app_data = nullptr;
}

int X509_STORE_CTX_set_app_data(X509_STORE_CTX* context, void* data) {
  if (context == nullptr) return 0;
  context->app_data = data;
  return 1;
}

void* X509_STORE_CTX_get_app_data(const X509_STORE_CTX* context) {
  return context == nullptr ? nullptr : context->app_data;
}

Stack<X509>* X509_STORE_cert_by_subject_keyid(X509_STORE_CTX* context, const X509_NAME* name,
                                              const STACK_OF(X509_EXTENSION) * extensions,
                                              Stack<X509>* found) {
  return certificate_search(context, found, [&](X509_LOOKUP* lookup, Stack<X509>* candidates, int find_all) {
    X509_LOOKUP_cert_by_subject_keyid(lookup, name, extensions, candidates, find_all);
  });
}

Stack<X509>* X509_STORE_cert_by_issuer_serial(X509_STORE_CTX* context, const X509_NAME* issuer,
                                              const ASN1_INTEGER* serial, Stack<X509>* found) {
  return certificate_search(context, found, [&](X509_LOOKUP* lookup, Stack<X509>* candidates, int find_all) {
    X509_LOOKUP_cert_by_issuer_serial(lookup, issuer, serial, candidates, find_all);
  });
}

Stack<X509_CRL>* X509_STORE_crl_by_issuer_keyid(X509_STORE_CTX* context, const X509* certificate,
                                                Stack<X509_CRL>* found, const tm* check_time) {
  if (context == nullptr || context->store == nullptr) return found;
  const X509_STORE& store = *context->store;
  const GlobalLock held{Lock::x509_store};
  Owned<Stack<X509_CRL>> crls{found != nullptr ? found : sk_X509_CRL_new_null()};
  for (X509_LOOKUP* lookup : *store.lookups) {
    X509_LOOKUP_crl_by_issuer_keyid(lookup, certificate, crls.get(), store.find_all_crls, check_time);
    // As in the certificate searches, CRLs already in the caller's stack count: with
    // `find_all_crls` 0 and one passed in, only the first lookup is asked.
    if (store.find_all_crls == 0 && sk_X509_CRL_num(crls.get()) > 0) break;
  }
  return sk_X509_CRL_num(crls.get()) > 0 ? crls.release() : nullptr;
}

}  // namespace tarnwell
