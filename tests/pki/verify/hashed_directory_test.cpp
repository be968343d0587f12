// A whole verification served by hashed directories that the openssl command and sha1sum laid out.
#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/openssl_authority.h"
#include "support/scratch.h"
#include "verification.h"

namespace tarnwell {
namespace {

/// A store of two hashed directories: the root and its CRL in a trusted one, the authority and its CRL in an
/// untrusted one.
struct HashedDirectories {
  explicit HashedDirectories(const IssuedPath& path) {
    output_of("mkdir " + scratch / "trusted" + " " + scratch / "untrusted");
    lay_out_hashed_directory(scratch / "trusted", {path.root}, {path.root_crl});
    lay_out_hashed_directory(scratch / "untrusted", {path.authority}, {path.authority_crl});
    for (const auto& [name, trusted] : {std::pair{"trusted", 1}, std::pair{"untrusted", 0}}) {
      X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash(), name, trusted);
      EXPECT_EQ(X509_LOOKUP_ctrl(lookup, 9, (scratch / name).c_str(), 0, nullptr), 1);
    }
  }
  ScratchDirectory scratch;
  Owned<X509_STORE> store{X509_STORE_new()};
};

TEST(VerifyHashedDirectory, ServesAWholeVerification) {
  const IssuedPath path = issue_path();
  const HashedDirectories directories{path};
  const tm at = utc(2025, 1, 1);

  const Owned<CERT> end = cert_of(path.end);
  EXPECT_EQ(CERT_verify(end.get(), directories.store.get(), 0, &at), 1);
  EXPECT_EQ(found_on_path(*end), std::vector<Found>{});
  const std::vector<const CERT*> chain = path_of(*end);
  ASSERT_EQ(chain.size(), 3U);
  for (const CERT* link : chain) EXPECT_TRUE(link->issuer_crl);

  const Owned<CERT> revoked = cert_of(path.revoked);
  EXPECT_EQ(CERT_verify(revoked.get(), directories.store.get(), 0, &at), 0);
  EXPECT_EQ(found_on_path(*revoked), (std::vector<Found>{{0, 23}}));

  const Owned<CRL> crl = crl_of(path.authority_crl);
  EXPECT_EQ(CRL_verify(crl.get(), directories.store.get(), 0, &at), 1);

  // The same root in an untrusted directory is no anchor.
  const HashedDirectories untrusted_root{path};
  X509_LOOKUP_disable(X509_STORE_get_lookup_by_name(untrusted_root.store.get(), "trusted"));
  X509_LOOKUP* lookup = X509_STORE_add_lookup(untrusted_root.store.get(), X509_LOOKUP_hash(), "root", 0);
  EXPECT_EQ(X509_LOOKUP_ctrl(lookup, 9, (untrusted_root.scratch / "trusted").c_str(), 0, nullptr), 1);
  EXPECT_EQ(CERT_verify(end.get(), untrusted_root.store.get(), 0, &at), 0);
  EXPECT_EQ(found_on_path(*end), (std::vector<Found>{{2, 19}, {2, 24}}));
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
