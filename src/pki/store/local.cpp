// The two list methods, the directory method that is kept for its name, and the search slots that find
// nothing.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/lock.h"
#include "pki/store/matching.h"
#include "pki/store/methods.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// Appends the held records that match, each with a reference of its own; without `find_all`, the first.
template <class T>
int append_matches(const X509_LOOKUP* lookup, const Stack<T>* held, Stack<T>* found, int find_all,
                   auto&& matches) {
  if (lookup == nullptr || found == nullptr) return 0;
  // The public searches of a lookup hold this lock already when they get here, so one thread takes
  // it twice and the lock has to allow that.
  const GlobalLock locked{Lock::x509_store};
  for (T* record : *held) {
    if (!matches(*record)) continue;
    found->adopt(share(record));
    if (find_all == 0) break;
  }
  // 1 tells that the list was searched, not that something matched; the caller sees that from
  // `found`.
  return 1;
}

// The check time has no say: name and key identifier decide, and of several matching CRLs the
// first held is given unless `find_all` is set.
int list_crl_by_issuer_keyid(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found,
                             int find_all, const tm* /*check_time*/) {
  if (lookup == nullptr || certificate == nullptr) return 0;
  return append_matches(lookup, lookup->crls.get(), found, find_all,
                        [&](const X509_CRL& crl) { return X509_CRL_name_keyid_cmp(&crl, certificate) == 0; });
}

int list_cert_by_issuer_serial(X509_LOOKUP* lookup, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                               Stack<X509>* found, int find_all) {
  if (lookup == nullptr || issuer == nullptr || serial == nullptr) return 0;
  return append_matches(lookup, lookup->certificates.get(), found, find_all, [&](const X509& certificate) {
    return X509_issuer_and_serial_cmp(&certificate, issuer, serial) == 0;
  });
}

int list_cert_by_subject_keyid(X509_LOOKUP* lookup, const X509_NAME* name,
                               const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found,
                               int find_all) {
  if (lookup == nullptr || name == nullptr) return 0;
  return append_matches(lookup, lookup->certificates.get(), found, find_all, [&](const X509& certificate) {
    return X509_name_keyid_cmp(&certificate, name, extensions) == 0;
  });
}

// The records lie in the lookup's own lists, so there is no method data to make or free. The
// control slot is left empty, and X509_LOOKUP_ctrl then answers 1 to any command.
constexpr X509_LOOKUP_METHOD local_method{
    .name = "local untrusted store",
    .crl_by_issuer_keyid = list_crl_by_issuer_keyid,
    .cert_by_issuer_serial = list_cert_by_issuer_serial,
    .cert_by_subject_keyid = list_cert_by_subject_keyid,
};

// Searches just as the local method does. What marks a certificate as trusted is the lookup's
// `trusted` number, which X509_LOOKUP_add_cert reads, and not the choice of this method.
constexpr X509_LOOKUP_METHOD trusted_method{
    .name = "trusted store",
    .crl_by_issuer_keyid = list_crl_by_issuer_keyid,
    .cert_by_issuer_serial = list_cert_by_issuer_serial,
    .cert_by_subject_keyid = list_cert_by_subject_keyid,
};

// The directory method keeps its list of directories and reads none of them.

using Directories = std::vector<std::string>;

// The list belongs to the lookup, whose destructor releases it through directories_free.
int directories_new(X509_LOOKUP* lookup) {
  lookup->method_data = new Directories;
  return 1;
}

void directories_free(X509_LOOKUP* lookup) { delete static_cast<Directories*>(lookup->method_data); }

/// Adds each directory of a list separated by ':', once; with the number `X509_FILETYPE_DEFAULT`,
/// libcrypto's default directory instead.
int directories_ctrl(X509_LOOKUP* lookup, int command, const char* argument, long number, char** /*result*/) {
  auto* directories = static_cast<Directories*>(lookup->method_data);
  if (directories == nullptr || command != static_cast<int>(LookupCommand::add_directory)) return 0;
  // The number is looked at first, so an argument given with X509_FILETYPE_DEFAULT is ignored. A
  // null argument becomes an empty list and ends in 0.
  const std::string_view list = number == X509_FILETYPE_DEFAULT ? ::X509_get_default_cert_dir()
                                : argument == nullptr           ? std::string_view{}
                                                                : argument;
  bool added = false;
  // With "/a::/b" the pieces start at 0, 3 and 4: "/a", an empty one that is skipped, and "/b";
  // then start is 7, past the size of 6. An empty list takes one pass and adds nothing.
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    const std::string directory{list.substr(start, end - start)};
    if (!directory.empty() && std::ranges::find(*directories, directory) == directories->end()) {
      directories->push_back(directory);
    }
    // A directory already in the list counts too, so adding it again answers 1.
    added = added || !directory.empty();
    start = end + 1;
  }
  return added ? 1 : 0;
}

constexpr X509_LOOKUP_METHOD directory_method{
    .name = "Load certs from files in a directory",
    .new_item = directories_new,
    .free = directories_free,
    .ctrl = directories_ctrl,
    .crl_by_issuer_keyid = find_no_crl,
    .cert_by_issuer_serial = find_no_certificate_by_serial,
    .cert_by_subject_keyid = find_no_certificate_by_keyid,
};

}  // namespace

// The same 0 as X509_LOOKUP_crl_by_issuer_keyid gives for a null slot, so callers cannot tell this
// stub from a method without the search.
int find_no_crl(X509_LOOKUP*, const X509*, Stack<X509_CRL>*, int, const tm*) { return 0; }

int find_no_certificate_by_serial(X509_LOOKUP*, const X509_NAME*, const ASN1_INTEGER*, Stack<X509>*, int) {
  return 0;
}

int find_no_certificate_by_keyid(X509_LOOKUP*, const X509_NAME*, const STACK_OF(X509_EXTENSION) *,
                                 Stack<X509>*, int) {
  return 0;
}

const X509_LOOKUP_METHOD* X509_LOOKUP_local() { return &local_method; }
const X509_LOOKUP_METHOD* X509_LOOKUP_trusted() { return &trusted_method; }
// Not the hashed directory, which X509_LOOKUP_hash gives.
const X509_LOOKUP_METHOD* X509_LOOKUP_hash_dir() { return &directory_method; }

}  // namespace tarnwell
