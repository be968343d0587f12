/*
 * Makes and runs lookups, the sources in which certificates and CRLs are sought. A lookup joins a
 * method, which is a table of functions, with two lists and the method's own data; the public
 * functions pass on to the method's slot, and a null slot gets a default answer. Searches,
 * additions to the lists and the disabled switch share the store's global lock. Files come in
 * singly or from a directory walk, are read whole, tried as a certificate and then as a CRL, and
 * reported through the notice.
 */
#include "pki/store/lookup.h"

#include <algorithm>
#include <new>

#include "frame/base/lock.h"
#include "frame/error/state.h"
#include "frame/file/content.h"
#include "frame/file/directory.h"
#include "frame/file/status.h"
#include "pki/objects/crl.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// The slot of a search when the lookup can be searched with it, else null.
template <class Slot>
Slot search_slot(const X509_LOOKUP* lookup, Slot X509_LOOKUP_METHOD::*slot) {
  // Callers hold the store's lock, under which `disabled` is switched. The result is null also
  // where the method has no such slot.
  if (lookup == nullptr || lookup->method == nullptr || lookup->disabled != 0) return nullptr;
  return lookup->method->*slot;
}

/// Adds what the file holds and tells the notice; an empty file, unheard, adds nothing.
void add_file_content(X509_LOOKUP& lookup, const char* path) {
  const std::optional<Bytes> content = whole_file(path);
  if (content && content->empty()) return;

  if (content && !has(lookup.flags, LookupFlag::no_certificate_files)) {
    if (const Owned<X509> certificate = certificate_in(*content)) {
      // A duplicate that the flags keep out also answers 1, so it is reported like a new one.
      if (X509_LOOKUP_add_cert(&lookup, certificate.get())) {
        notify(lookup, LookupEvent::certificate, path, certificate.get());
      }
      return;
    }
  }
  if (content && !has(lookup.flags, LookupFlag::no_crl_files)) {
    if (const Owned<X509_CRL> crl = crl_in(*content)) {
      if (X509_LOOKUP_add_crl(&lookup, crl.get())) notify(lookup, LookupEvent::crl, path, crl.get());
      return;
    }
  }
  notify(lookup, LookupEvent::nothing, path, nullptr);
}

int lookup_add_file(const char* path, void* lookup) {
  return X509_LOOKUP_add_file(static_cast<X509_LOOKUP*>(lookup), path);
}

}  // namespace

// The method frees its data while the lists and the name are still there, as members go after the
// destructor's body. This also runs for a lookup whose new_item failed, so `free` has to bear data
// that was never set.
X509_LOOKUP::~X509_LOOKUP() {
  if (method != nullptr && method->free != nullptr) method->free(this);
}

X509_LOOKUP* X509_LOOKUP_new(const X509_LOOKUP_METHOD* method, const char* name, int trusted) {
  if (method == nullptr) return nullptr;
  Owned<X509_LOOKUP> lookup{new X509_LOOKUP};
  lookup->method = method;
  if (name != nullptr && *name != '\0') lookup->name = name;
  lookup->certificates.reset(sk_X509_new_null());
  lookup->crls.reset(sk_X509_CRL_new_null());
  lookup->trusted = trusted;
  if (method->new_item != nullptr && method->new_item(lookup.get()) == 0) return nullptr;
  return lookup.release();
}

void X509_LOOKUP_free(X509_LOOKUP* lookup) { delete lookup; }

int X509_LOOKUP_init(X509_LOOKUP* lookup) {
  if (lookup == nullptr || lookup->method == nullptr) return 0;
  return lookup->method->init == nullptr ? 1 : lookup->method->init(lookup);
}

int X509_LOOKUP_shutdown(X509_LOOKUP* lookup) {
  if (lookup == nullptr || lookup->method == nullptr) return 0;
  return lookup->method->shutdown == nullptr ? 1 : lookup->method->shutdown(lookup);
}

int X509_LOOKUP_enable(X509_LOOKUP* lookup) {
  if (lookup == nullptr) return 0;
  const GlobalLock held{Lock::x509_store};
  lookup->disabled = 0;
  return 1;
}

int X509_LOOKUP_disable(X509_LOOKUP* lookup) {
  if (lookup == nullptr) return 0;
  const GlobalLock held{Lock::x509_store};
  lookup->disabled = 1;
  return 1;
}

// -1 means no lookup or no method, and 1 is also the answer of a method that takes no controls;
// otherwise the method's own answer comes back.
int X509_LOOKUP_ctrl(X509_LOOKUP* lookup, int command, const char* argument, long number, char** result) {
  if (lookup == nullptr || lookup->method == nullptr) return -1;
  if (lookup->method->ctrl == nullptr) return 1;
  return lookup->method->ctrl(lookup, command, argument, number, result);
}

// The lock covers the whole search, so slots run under it, file reading included, and additions
// cannot change the lists beneath them.
int X509_LOOKUP_crl_by_issuer_keyid(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found,
                                    int find_all, const tm* check_time) {
  const GlobalLock held{Lock::x509_store};
  const auto slot = search_slot(lookup, &X509_LOOKUP_METHOD::crl_by_issuer_keyid);
  return slot == nullptr ? 0 : slot(lookup, certificate, found, find_all, check_time);
}

int X509_LOOKUP_cert_by_issuer_serial(X509_LOOKUP* lookup, const X509_NAME* issuer,
                                      const ASN1_INTEGER* serial, Stack<X509>* found, int find_all) {
  const GlobalLock held{Lock::x509_store};
  const auto slot = search_slot(lookup, &X509_LOOKUP_METHOD::cert_by_issuer_serial);
  return slot == nullptr ? 0 : slot(lookup, issuer, serial, found, find_all);
}

int X509_LOOKUP_cert_by_subject_keyid(X509_LOOKUP* lookup, const X509_NAME* name,
                                      const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found,
                                      int find_all) {
  const GlobalLock held{Lock::x509_store};
  const auto slot = search_slot(lookup, &X509_LOOKUP_METHOD::cert_by_subject_keyid);
  return slot == nullptr ? 0 : slot(lookup, name, extensions, found, find_all);
}

int X509_LOOKUP_add_cert(X509_LOOKUP* lookup, X509* certificate) {
  if (lookup == nullptr || certificate == nullptr || !lookup->certificates) return 0;
  // Both conditions are needed: an intermediate certificate added to a trusted lookup is held, but
  // marked 0.
  X509_set_trusted(certificate, lookup->trusted == 1 && is_self_issued(*certificate) ? 1 : 0);

  // Comparing and appending happen under one lock, or two threads could both miss the same
  // certificate and add it twice.
  const GlobalLock held{Lock::x509_store};
  if (has(lookup->flags, LookupFlag::unique_certificates) &&
      std::ranges::any_of(*lookup->certificates,
                          [&](const X509* other) { return X509_compare(other, certificate) == 0; })) {
    return 1;
  }
  lookup->certificates->adopt(share(certificate));
  return 1;
}

int X509_LOOKUP_add_crl(X509_LOOKUP* lookup, X509_CRL* crl) {
  if (lookup == nullptr || crl == nullptr || !lookup->crls) return 0;

  const GlobalLock held{Lock::x509_store};
  if (has(lookup->flags, LookupFlag::unique_crls) &&
      std::ranges::any_of(*lookup->crls,
                          [&](const X509_CRL* other) { return X509_CRL_compare(other, crl) == 0; })) {
    return 1;
  }
  lookup->crls->adopt(share(crl));
  return 1;
}

// Answers 1 whatever happens, null arguments included; what became of the file is told through the
// notice alone.
int X509_LOOKUP_add_file(X509_LOOKUP* lookup, const char* path) {
  if (lookup == nullptr || path == nullptr) return 1;
  notify(*lookup, LookupEvent::reading, path, nullptr);
  add_file_content(*lookup, path);
  // A CRL file is normally tried as a certificate first, so failed reads are part of the usual
  // course and their errors are dropped.
  ERR_clear_error();
  return 1;
}

int X509_LOOKUP_add_path(X509_LOOKUP* lookup, const char* path, WalkFlag flags) {
  if (lookup == nullptr || path == nullptr) return 0;
  return CADB_by_dir(path, flags, lookup_add_file, lookup);
}

void notify(const X509_LOOKUP& lookup, LookupEvent event, const char* file, void* object) {
  if (lookup.notice == nullptr) return;
  // The notice lies on the stack and the path and object are borrowed, so the receiver must copy
  // or take a reference to what it keeps.
  const X509_LOOKUP_NOTICE notice{event, const_cast<X509_LOOKUP*>(&lookup), file, object, 0};
  lookup.notice(&notice);
}

std::optional<Bytes> whole_file(const char* path) {
  // An empty file gives empty content, an unreadable one none, and add_file_content tells the two
  // apart.
  const int size = CADB_file_size(path);
  if (size < 0) return std::nullopt;
  try {
    Bytes content(size);
    const int read = size == 0 ? 0 : CADB_read_file(path, content.data(), size);
    if (read < 0) return std::nullopt;
    // The file may have shrunk since its size was taken: 100 bytes expected and 80 read leave 80.
    content.resize(read);
    return content;
  } catch (const std::bad_alloc&) {
    // The size is the file's, whatever it is: no room for it means no content, not a failed process.
    return std::nullopt;
  }
}

// Compares the two names alone: no key or signature is looked at, so this does not show that the
// certificate signed itself.
bool is_self_issued(const X509& certificate) {
  const LibcryptoErrorScope scope;
  return ::X509_NAME_cmp(X509_get_subject_name(&certificate), X509_get_issuer_name(&certificate)) == 0;
}

Owned<X509> certificate_in(ByteView bytes) {
  const Owned<CERT> cert{CERT_read(bytes.data(), static_cast<int>(bytes.size()))};
  // The X509 gets a reference of its own, because `cert` and the one it holds are gone on return.
  return cert ? Owned<X509>{add_reference(cert->certificate.get())} : nullptr;
}

Owned<X509_CRL> crl_in(ByteView bytes) {
  const Owned<CRL> crl{CRL_read(bytes.data(), static_cast<int>(bytes.size()))};
  return crl ? Owned<X509_CRL>{add_reference(crl->crl.get())} : nullptr;
}

}  // namespace tarnwell
