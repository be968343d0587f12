// The hashed directory: a search computes the name of the one file that may hold what it seeks, and reads
// that file alone.
#include <cstring>
#include <optional>
#include <string>

#include "frame/base/lock.h"
#include "frame/error/mark.h"
#include "frame/file/path.h"
#include "pki/store/hashed_names.h"
#include "pki/store/matching.h"
#include "pki/store/methods.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

struct HashedDirectory {
  std::optional<std::string> directory;
  long number = 0;
};

const HashedDirectory* data_of(const X509_LOOKUP& lookup) {
  return static_cast<const HashedDirectory*>(lookup.method_data);
}

int directory_new(X509_LOOKUP* lookup) {
  lookup->method_data = new HashedDirectory;
  return 1;
}

void directory_free(X509_LOOKUP* lookup) { delete static_cast<HashedDirectory*>(lookup->method_data); }

int directory_ctrl(X509_LOOKUP* lookup, int command, const char* argument, long number, char** /*result*/) {
  auto* data = static_cast<HashedDirectory*>(lookup->method_data);
  if (data == nullptr) return 0;
  switch (static_cast<LookupCommand>(command)) {
    case LookupCommand::set_directory: {
      if (argument == nullptr) return 0;
      // Searches read it under the store's lock while other threads verify.
      const GlobalLock locked{Lock::x509_store};
      data->directory = argument;
      return 1;
    }
    case LookupCommand::set_number: data->number = number; return 1;
    default: return 0;
  }
}

/// The content of the file of that name in the directory, or in that of the lookup, which a search reads
/// under the store's lock; none without a directory or a file.
std::optional<Bytes> file_named(const std::string& directory, const char* name) {
  return whole_file(joined_path(directory, name, nullptr).c_str());
}

std::optional<Bytes> file_named(const X509_LOOKUP& lookup, const char* name) {
  const HashedDirectory* data = data_of(lookup);
  if (data == nullptr || !data->directory) return std::nullopt;
  return file_named(*data->directory, name);
}

/// What a file that does not read leaves on the queue is no failure of the search.
template <class Directory>
Owned<X509> certificate_named(const Directory& directory, const char* name) {
  const std::optional<Bytes> content = file_named(directory, name);
  Owned<X509> certificate = content ? certificate_in(*content) : nullptr;
  ERR_clear_error();
  return certificate;
}

/// Reads the certificate of the file of that name, and appends it when it matches. 1 when the file held a
/// certificate, matching or not.
int search_file(X509_LOOKUP& lookup, const char* name, Stack<X509>* found, auto&& matches) {
  if (name == nullptr) {
    notify(lookup, LookupEvent::nothing, nullptr, nullptr);
    return 0;
  }
  notify(lookup, LookupEvent::reading, name, nullptr);
  const Owned<X509> certificate = certificate_named(lookup, name);
  if (!certificate) {
    notify(lookup, LookupEvent::nothing, name, nullptr);
    return 0;
  }
  // Read afresh, it is no other store's: the mark tells of this lookup alone.
  if (lookup.trusted == 1 && is_self_issued(*certificate)) X509_set_trusted(certificate.get(), 1);
  if (matches(*certificate)) {
    found->adopt(share(certificate.get()));
    notify(lookup, LookupEvent::certificate, name, certificate.get());
  }
  return 1;
}

int hashed_cert_by_issuer_serial(X509_LOOKUP* lookup, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                                 Stack<X509>* found, int /*find_all*/) {
  if (lookup == nullptr) return 0;
  if (issuer == nullptr || serial == nullptr || found == nullptr) {
    notify(*lookup, LookupEvent::nothing, nullptr, nullptr);
    return 0;
  }
  const Owned<char> name{X509_issuer_serial_hash(issuer, serial)};
  return search_file(*lookup, name.get(), found, [&](const X509& certificate) {
    return X509_issuer_and_serial_cmp(&certificate, issuer, serial) == 0;
  });
}

int hashed_cert_by_subject_keyid(X509_LOOKUP* lookup, const X509_NAME* name,
                                 const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found,
                                 int /*find_all*/) {
  if (lookup == nullptr) return 0;
  if (name == nullptr || found == nullptr) {
    notify(*lookup, LookupEvent::nothing, nullptr, nullptr);
    return 0;
  }
  const Owned<char> file{X509_issuer_keyid_hash(name, extensions)};
  return search_file(*lookup, file.get(), found, [&](const X509& certificate) {
    return X509_name_keyid_cmp(&certificate, name, extensions) == 0;
  });
}

/// One file holds one CRL, so the check time and `find_all` have no say.
int hashed_crl_by_issuer_keyid(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found,
                               int /*find_all*/, const tm* /*check_time*/) {
  if (lookup == nullptr) return 0;
  if (certificate == nullptr || found == nullptr) {
    notify(*lookup, LookupEvent::nothing, nullptr, nullptr);
    return 0;
  }
  const X509_NAME* issuer = X509_get_issuer_name(certificate);
  const STACK_OF(X509_EXTENSION)* extensions = X509_get0_extensions(certificate);
  // A self-issued certificate's key signs the CRL that covers it; any other names the key of its issuer.
  const Owned<char> name{is_self_issued(*certificate) ? X509_crl_subject_keyid_hash(issuer, extensions)
                                                      : X509_crl_issuer_keyid_hash(issuer, extensions)};
  if (!name) {
    notify(*lookup, LookupEvent::nothing, nullptr, nullptr);
    return 0;
  }
  notify(*lookup, LookupEvent::reading, name.get(), nullptr);
  const std::optional<Bytes> content = file_named(*lookup, name.get());
  const Owned<X509_CRL> crl = content ? crl_in(*content) : nullptr;
  ERR_clear_error();
  if (!crl) {
    notify(*lookup, LookupEvent::nothing, name.get(), nullptr);
    return 0;
  }
  if (X509_CRL_name_keyid_cmp(crl.get(), certificate) == 0) {
    found->adopt(share(crl.get()));
    notify(*lookup, LookupEvent::crl, name.get(), crl.get());
  }
  return 1;
}

constexpr X509_LOOKUP_METHOD hashed_method{
    .name = "hashed directory",
    .new_item = directory_new,
    .free = directory_free,
    .ctrl = directory_ctrl,
    .crl_by_issuer_keyid = hashed_crl_by_issuer_keyid,
    .cert_by_issuer_serial = hashed_cert_by_issuer_serial,
    .cert_by_subject_keyid = hashed_cert_by_subject_keyid,
};

}  // namespace

const X509_LOOKUP_METHOD* X509_LOOKUP_hash() { return &hashed_method; }

std::optional<std::string> hashed_directory_of(const X509_LOOKUP& lookup) {
  const HashedDirectory* data = data_of(lookup);
  if (data == nullptr) return std::nullopt;
  return data->directory;
}

bool hashed_directory_holds(const std::string& directory, const X509& certificate) {
  const auto holds = [&](const char* name) {
    if (name == nullptr) return false;
    // A question of the verification, which keeps its own entries.
    const ErrorMark mark;
    const Owned<X509> held = certificate_named(directory, name);
    mark.restore();
    return held && X509_compare(held.get(), &certificate) == 0;
  };
  const X509_NAME* subject = X509_get_subject_name(&certificate);
  const Owned<char> own{X509_subject_keyid_hash(subject, X509_get0_extensions(&certificate))};
  if (holds(own.get())) return true;
  // A child without an authority key identifier finds its issuer under the name alone.
  const Owned<char> name_alone{X509_subject_keyid_hash(subject, nullptr)};
  return name_alone && (!own || std::strcmp(own.get(), name_alone.get()) != 0) && holds(name_alone.get());
}

}  // namespace tarnwell
