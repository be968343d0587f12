// Path verification: reading a certificate and verifying its path with the CRLs of its issuers, and reading a
// long CRL and checking a certificate against it. The peer is libcrypto with the gost engine, in this
// process, verifying the same path at the same time with every CRL checked.
#include <memory>

#include "bench.h"
#include "engine_pki.h"
#include "pki/store/methods.h"
#include "pki/verify/verify.h"

namespace tarnwell::bench {
namespace {

tm check_tm() {
  tm time{};
  time.tm_year = 2025 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 1;
  return time;
}

/// A store of the root and its CRL, trusted, and of the authority, with its CRL unless the CRL comes with
/// each verification.
struct OurStore {
  OurStore(const EnginePath& path, bool with_authority_crl) {
    X509_LOOKUP* trusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
    X509_LOOKUP* untrusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "untrusted", 0);
    require(X509_LOOKUP_add_cert(trusted, read_cert(path.root)->certificate.get()) == 1 &&
            X509_LOOKUP_add_crl(trusted, read_crl(path.root_crl)->crl.get()) == 1 &&
            X509_LOOKUP_add_cert(untrusted, read_cert(path.authority)->certificate.get()) == 1);
    if (with_authority_crl)
      require(X509_LOOKUP_add_crl(untrusted, read_crl(path.authority_crl)->crl.get()) == 1);
  }

  static Owned<CERT> read_cert(const Encoded& der) {
    Owned<CERT> cert{CERT_read(der.data(), static_cast<int>(der.size()))};
    require(cert != nullptr);
    return cert;
  }
  static Owned<CRL> read_crl(const Encoded& der) {
    Owned<CRL> crl{CRL_read(der.data(), static_cast<int>(der.size()))};
    require(crl != nullptr);
    return crl;
  }

  Owned<X509_STORE> store{X509_STORE_new()};
};

Setup our_verification(const EnginePath& path) {
  return [=] {
    const auto store = std::make_shared<OurStore>(path, true);
    return [=] {
      const Owned<CERT> end = OurStore::read_cert(path.end);
      const tm at = check_tm();
      require(CERT_verify(end.get(), store->store.get(), 0, &at) == 1);
    };
  };
}

Setup our_crl_check(const EnginePath& path) {
  return [=] {
    const auto store = std::make_shared<OurStore>(path, false);
    const std::shared_ptr<CERT> end = OurStore::read_cert(path.end);
    return [=] {
      const Owned<Stack<CRL>> crls{sk_CRL_new_null()};
      crls->adopt(OurStore::read_crl(path.authority_crl));
      const tm at = check_tm();
      require(_CERT_verify(end.get(), store->store.get(), nullptr, crls.get(), 0, &at) == 1);
    };
  };
}

/// A row for a CRL of `entries` entries, in MB/s of its DER: linear time shows as the same rate at any size.
Row crl_row(int entries) {
  const EnginePath path = engine_path(entries);
  return {"Read a CRL of " + std::to_string(entries / 1000) + "k entries and check a certificate",
          static_cast<int>(path.authority_crl.size()),
          our_crl_check(path),
          {engine_crl_check(path)},
          0};
}

const Topic verification{[] {
  const EnginePath path = engine_path(0);
  return Rows{
      {"Read a certificate, verify its 3-certificate GOST 2012-256 path with CRLs",
       operations,
       our_verification(path),
       {engine_verification(path)},
       1.5},
      crl_row(10'000),
      crl_row(100'000),
  };
}};

}  // namespace
}  // namespace tarnwell::bench
