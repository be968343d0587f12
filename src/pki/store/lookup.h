// X509_LOOKUP, one source of the certificate store (pki/store/store.h): its own lists, a hashed directory
// or the application, marked trusted or not, and driven by a method record (pki/store/methods.h).
//
// The lookups of a store are guarded by `Lock::x509_store`, which is recursive: the adders and the
// searches take it, and the search slots run inside it. The operations push no entries of their own: they
// answer 0 or null.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "frame/base/bytes.h"
#include "frame/file/flags.h"
#include "pki/x509/crl.h"

namespace tarnwell {

struct X509_LOOKUP;
struct X509_STORE;
struct CERT;
struct CRL;

/// Nine slots; an empty one means the method does not support the operation. A search slot appends each
/// match to the stack with a reference of its own, may stop after the first without `find_all`, and gives
/// 1 when its source was searched, 0 when it could not be.
struct X509_LOOKUP_METHOD {
  const char* name;
  /// Sets up `method_data`; 0 on failure.
  int (*new_item)(X509_LOOKUP* lookup);
  /// Releases `method_data`, which may be null.
  void (*free)(X509_LOOKUP* lookup);
  int (*init)(X509_LOOKUP* lookup);
  int (*shutdown)(X509_LOOKUP* lookup);
  int (*ctrl)(X509_LOOKUP* lookup, int command, const char* argument, long number, char** result);
  /// The CRLs that cover `certificate`: issued by its issuer, under the key that signed it.
  int (*crl_by_issuer_keyid)(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found,
                             int find_all, const tm* check_time);
  int (*cert_by_issuer_serial)(X509_LOOKUP* lookup, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                               Stack<X509>* found, int find_all);
  /// The candidate issuers of a child: subject `name`, and the key that the child's authority key
  /// identifier names among `extensions`, which may be null.
  int (*cert_by_subject_keyid)(X509_LOOKUP* lookup, const X509_NAME* name,
                               const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found, int find_all);
};

enum class LookupFlag : int {
  none = 0,
  no_certificate_files = 1,  ///< Files are not read for certificates.
  no_crl_files = 2,          ///< Nor for CRLs.
  unique_certificates = 4,   ///< A certificate of the same DER as one held is not added again.
  unique_crls = 8,           ///< A CRL with the same signature value as one held is not added again.
};
TARNWELL_FLAGS(LookupFlag);

enum class LookupEvent : int {
  nothing = 0,      ///< Nothing was found, or the source could not be read.
  certificate = 1,  ///< A certificate was added or found; the object is its X509.
  crl = 2,          ///< A CRL was added or found; the object is its X509_CRL.
  reading = 4,      ///< A file is about to be read; no object.
};

struct X509_LOOKUP_NOTICE {
  LookupEvent event;
  X509_LOOKUP* lookup;
  const char* file;  ///< The path, or the hashed name in a hashed directory; null where there is none.
  void* object;
  int reserved;  ///< Always 0.
};

/// Tells the application what a lookup reads and finds. The notice is valid during the call.
using X509_LOOKUP_NOTICE_CB = void (*)(const X509_LOOKUP_NOTICE* notice);

struct X509_LOOKUP {
  X509_LOOKUP() = default;
  X509_LOOKUP(const X509_LOOKUP&) = delete;
  X509_LOOKUP& operator=(const X509_LOOKUP&) = delete;
  /// Calls the method's free slot.
  ~X509_LOOKUP();

  std::optional<std::string> name;  ///< None for a lookup made without a name, or with an empty one.
  int disabled = 0;                 ///< A disabled lookup is never searched; it may still be added to.
  const X509_LOOKUP_METHOD* method = nullptr;
  void* method_data = nullptr;  ///< The method's new_item and free slots make and release it.
  X509_STORE* store = nullptr;  ///< Set as the store takes the lookup.
  Owned<Stack<X509>> certificates;
  Owned<Stack<X509_CRL>> crls;
  LookupFlag flags = LookupFlag::none;
  /// 1 trusted, 0 not; with any other value the lookup takes part in no certificate search.
  int trusted = 0;
  X509_LOOKUP_NOTICE_CB notice = nullptr;
};
TARNWELL_STACK(X509_LOOKUP);

/// A lookup with its own copy of a non-empty name, empty lists, flags 0 and no notice, after the method's
/// new_item slot; null when that fails, and for a null method.
X509_LOOKUP* X509_LOOKUP_new(const X509_LOOKUP_METHOD* method, const char* name, int trusted);

/// Releases the method's data, the name and the lookup's references; null is ignored. A store frees its own
/// lookups.
void X509_LOOKUP_free(X509_LOOKUP* lookup);
TARNWELL_OWNED(X509_LOOKUP, X509_LOOKUP_free);

/// The slot's result; 1 when the slot is empty; 0 without a method.
int X509_LOOKUP_init(X509_LOOKUP* lookup);
int X509_LOOKUP_shutdown(X509_LOOKUP* lookup);

/// Under `Lock::x509_store`; 1, or 0 for null.
int X509_LOOKUP_enable(X509_LOOKUP* lookup);
int X509_LOOKUP_disable(X509_LOOKUP* lookup);

/// The slot's result; 1 when the slot is empty; -1 without a method.
int X509_LOOKUP_ctrl(X509_LOOKUP* lookup, int command, const char* argument, long number, char** result);

/// The slot's result when the lookup has the slot and is enabled; else 0.
int X509_LOOKUP_crl_by_issuer_keyid(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found,
                                    int find_all, const tm* check_time);
int X509_LOOKUP_cert_by_issuer_serial(X509_LOOKUP* lookup, const X509_NAME* issuer,
                                      const ASN1_INTEGER* serial, Stack<X509>* found, int find_all);
int X509_LOOKUP_cert_by_subject_keyid(X509_LOOKUP* lookup, const X509_NAME* name,
                                      const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found,
                                      int find_all);

/// Holds a reference to the certificate; 1 when added or, with `unique_certificates`, when one of the same
/// DER is held already; 0 for null or when the append fails. Before that, the certificate's trusted mark
/// becomes 1 when the lookup is trusted and the certificate self-issued, else 0: the mark is the shared
/// X509's, so path verification asks `X509_STORE_holds_trusted` of the store it uses.
int X509_LOOKUP_add_cert(X509_LOOKUP* lookup, X509* certificate);

/// The same for a CRL, with `unique_crls`; CRLs carry no mark.
int X509_LOOKUP_add_crl(X509_LOOKUP* lookup, X509_CRL* crl);

/// Adds what one file holds: a certificate in DER, PEM or bare base64 unless `no_certificate_files`, else
/// (and only then) a CRL in DER or PEM unless `no_crl_files`. The notice hears `reading` first, then
/// `certificate`, `crl` or `nothing`; an empty file ends the call unheard. A file that is not read is no
/// failure, so the thread's error queue is cleared, and the result is always 1.
int X509_LOOKUP_add_file(X509_LOOKUP* lookup, const char* path);

/// `X509_LOOKUP_add_file` of every file under the directory, of its subdirectories too with
/// `WalkFlag::recursive`, or of the one file that `path` names; a path that does not exist adds nothing and
/// succeeds. 0 for null, else the walk's result (frame/file/directory.h).
int X509_LOOKUP_add_path(X509_LOOKUP* lookup, const char* path, WalkFlag flags);

// For the methods.

/// Sends the notice when the lookup has a callback.
void notify(const X509_LOOKUP& lookup, LookupEvent event, const char* file, void* object);

/// The whole content of a file; none when it cannot be examined or read.
std::optional<Bytes> whole_file(const char* path);

/// Whether subject and issuer are the same name, as libcrypto's `X509_NAME_cmp` compares them.
bool is_self_issued(const X509& certificate);

/// The certificate that the bytes hold in DER, PEM or bare base64, as `CERT_read` reads it, or null with the
/// entries of the failure.
Owned<X509> certificate_in(ByteView bytes);
/// The CRL, as `CRL_read` reads it, or null with entries.
Owned<X509_CRL> crl_in(ByteView bytes);

}  // namespace tarnwell
