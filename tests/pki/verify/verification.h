// Short ways to set up a store, verify a certificate against it and read what verification found.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pki/store/methods.h"
#include "pki/verify/verify.h"
#include "support/dates.h"

namespace tarnwell {

/// The ignore mask of parties that publish no CRL and sign under a self-signed certificate.
constexpr int no_crl_self_signed =
    ignore_bit(VerifyCode::unable_to_get_crl) | ignore_bit(VerifyCode::depth_zero_self_signed_cert);

inline Owned<CERT> cert_of(ByteView der) {
  Owned<CERT> cert{CERT_read(der.data(), std::ssize(der))};
  if (!cert) throw std::runtime_error{"unreadable certificate"};
  return cert;
}

inline Owned<CRL> crl_of(ByteView der) {
  Owned<CRL> crl{CRL_read(der.data(), std::ssize(der))};
  if (!crl) throw std::runtime_error{"unreadable CRL"};
  return crl;
}

/// A store with a trusted list and an untrusted one, the latter its default lookup.
struct TwoListStore {
  Owned<X509_STORE> store{X509_STORE_new()};
  X509_LOOKUP* trusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
  X509_LOOKUP* untrusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "untrusted", 0);

  void trust(const CERT& cert) const { EXPECT_EQ(X509_LOOKUP_add_cert(trusted, cert.certificate.get()), 1); }
  void trust(const CRL& crl) const { EXPECT_EQ(X509_LOOKUP_add_crl(trusted, crl.crl.get()), 1); }
  void hold(const CERT& cert) const { EXPECT_EQ(X509_LOOKUP_add_cert(untrusted, cert.certificate.get()), 1); }
  void hold(const CRL& crl) const { EXPECT_EQ(X509_LOOKUP_add_crl(untrusted, crl.crl.get()), 1); }
};

/// One problem that verification recorded: the depth of the certificate, and the code.
using Found = std::pair<int, int>;

/// Every problem recorded on the CERT and the issuers hung on it, from the target up.
inline std::vector<Found> found_on_path(const CERT& cert) {
  std::vector<Found> found;
  for (const CERT* link = &cert; link != nullptr; link = link->issuer_certificate.get()) {
    if (link->errors == nullptr) continue;
    for (const X509_VERIFY_ERROR* error : *link->errors) found.emplace_back(link->depth, error->code);
  }
  return found;
}

/// The codes recorded on the CERT alone.
inline std::vector<int> codes_on(const CERT& cert) {
  std::vector<int> codes;
  if (cert.errors != nullptr) {
    for (const X509_VERIFY_ERROR* error : *cert.errors) codes.push_back(error->code);
  }
  return codes;
}

/// The CERTs of the path, from the target up.
inline std::vector<const CERT*> path_of(const CERT& cert) {
  std::vector<const CERT*> path;
  for (const CERT* link = &cert; link != nullptr; link = link->issuer_certificate.get()) path.push_back(link);
  return path;
}

/// A list of CERTs or CRLs that owns them, as `_CERT_verify` takes them.
template <class T>
Owned<Stack<T>> list_of(std::vector<Owned<T>> items) {
  Owned<Stack<T>> list{new Stack<T>};
  for (Owned<T>& item : items) list->adopt(std::move(item));
  return list;
}

}  // namespace tarnwell
