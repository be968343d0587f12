// Paths made on purpose so that they must not verify, each beside the genuine path that must.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "issued_paths.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// One path and what verifying it must give. An empty `expected` has two meanings, which
// `completes` tells apart: a valid path, or a run that breaks off before it can record anything on
// the target.
struct Attack {
  const char* name;
  // Fills a fresh Setting and must set its target, which the loop dereferences without a check.
  std::function<void(Setting&)> set_up;
  // Each entry is a depth and a code. Depth 0 is the target, so {1, 28} is code 28 on the target's
  // issuer.
  std::vector<Found> expected;  ///< Problems that must be among those found; none for a valid path.
  bool completes = true;        ///< Whether the run reaches the target.
};

TEST(VerifyAttacks, NoneOfThemVerifies) {
  const Issued& made = issued();
  const Attack attacks[] = {
      {"the genuine path",
       [&](Setting& s) {
         s.genuine_path();
         s.target = cert_of(made.end);
       },
       {}},
      {"a copy of the trusted root among the untrusted certificates",
       [&](Setting& s) {
         s.genuine_path();
         // The root can now be met in two places. The untrusted copy must not cost the path its
         // anchor, so it still verifies with three links.
         s.untrusted.push_back(cert_of(made.root));
         s.target = cert_of(made.end);
       },
       {}},
      {"an end certificate as issuer",
       [&](Setting& s) {
         s.genuine_path();
         s.hold(made.end);
         // With the CRL of the end certificate in the store, the target does not lack its issuer's
         // CRL. What is left to fail is the issuer itself, at depth 1.
         s.hold_crl(made.end_crl);
         s.target = cert_of(made.below_end);
       },
       {{1, 28}}},
      {"an end certificate without basicConstraints as issuer",
       [&](Setting& s) {
         s.genuine_path();
         s.hold(made.plain_end);
         s.hold_crl(made.plain_end_crl);
         s.target = cert_of(made.below_plain_end);
       },
       {{1, 27}, {1, 28}}},
      {"a self-signed look-alike of the root among the untrusted certificates",
       [&](Setting& s) {
         s.genuine_path();
         // The store still holds the genuine root and authority, but the untrusted certificates
         // come first for a target from outside. The path therefore runs over the listed authority
         // to the look-alike, whose key does not match the authority's signature (7 at depth 1)
         // and which is no trusted anchor (depth 2).
         s.untrusted.push_back(cert_of(made.look_alike));
         s.untrusted.push_back(cert_of(made.authority));
         s.target = cert_of(made.end);
       },
       {{1, 7}, {2, 19}, {2, 24}}},
      {"two authorities that certify each other",
       [&](Setting& s) {
         s.genuine_path();
         // The path climbs from the target to the first authority and on to the second, whose
         // issuer is the first again. It stops there, so the problem is recorded at depth 2.
         s.hold(made.first);
         s.hold(made.second);
         s.hold_crl(made.first_crl);
         s.hold_crl(made.second_crl);
         s.target = cert_of(made.below_first);
       },
       {{2, 22}}},
      {"an intermediate of the store that cannot be split",
       [&](Setting& s) {
         s.genuine_path();
         s.hold_unsplit(made.unsplittable);
         s.target = cert_of(made.below_unsplittable);
       },
       {},
       false},
      {"an intermediate of the store that cannot be split, with every code ignored",
       [&](Setting& s) {
         s.genuine_path();
         s.hold_unsplit(made.unsplittable);
         // Sets every bit of the mask. A run that breaks off is not a recorded code, so no mask
         // can turn it into a valid path.
         s.ignore_mask = -1;
         s.target = cert_of(made.below_unsplittable);
       },
       {},
       false},
      {"a fresher CRL of the authority's name signed with another key",
       [&](Setting& s) {
         s.genuine_path();
         // The fresher CRL is chosen by its date, before its signature is checked. The genuine
         // older one does not step in, and the target gets code 8.
         s.hold_crl(made.other_key_crl);
         s.target = cert_of(made.end);
       },
       {{0, 8}}},
      // Issuers are not tried in turn: the first untrusted certificate of the issuer's name is the issuer.
      {"an authority of the same name and another key listed before the genuine one",
       [&](Setting& s) {
         s.genuine_path();
         s.untrusted.push_back(cert_of(made.other_key_authority));
         s.untrusted.push_back(cert_of(made.authority));
         s.target = cert_of(made.end);
       },
       {{0, 7}}},
      {"a revoked certificate, with a missing CRL ignored",
       [&](Setting& s) {
         s.genuine_path(made.revoking_crl);
         // Bit n of the mask ignores code n, so this lets code 3 pass and nothing else; the
         // revocation, code 23, still counts.
         s.ignore_mask = 1 << 3;
         s.target = cert_of(made.end);
       },
       {{0, 23}}},
      {"a revoked certificate beside a fresher delta CRL",
       [&](Setting& s) {
         s.genuine_path(made.revoking_crl);
         // The delta CRL comes on top of the complete one and does not lift the revocation that
         // the latter records.
         s.hold_crl(made.fresher_delta);
         s.target = cert_of(made.end);
       },
       {{0, 23}}},
      {"a root trusted here and added to another store as untrusted",
       [&](Setting& s) {
         const CERT& root = s.trust(made.root);
         s.trust_crl(made.root_crl);
         s.hold(made.authority);
         s.hold_crl(made.authority_crl);
         // That clears the trusted mark of the shared X509, and must not take the trust of this store.
         s.elsewhere.emplace().hold(root);
         s.target = cert_of(made.end);
       },
       {}},
      {"a root trusted in another store only",
       [&](Setting& s) {
         // Held and not trusted: the store has every certificate and CRL of the path, and only the
         // trust in its root is missing.
         const CERT& root = s.hold(made.root);
         s.hold_crl(made.root_crl);
         s.hold(made.authority);
         s.hold_crl(made.authority_crl);
         // Trusted elsewhere afterwards, the shared X509 carries the trusted mark.
         s.elsewhere.emplace().trust(root);
         s.target = cert_of(made.end);
       },
       {{2, 19}, {2, 24}}},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    Setting setting;
    attack.set_up(setting);
    const int valid = setting.verify();
    const std::vector<Found> found = found_on_path(*setting.target);
    EXPECT_EQ(setting.target->validity, valid);
    // Only a run that completes without expected problems is a valid path, of three links: end,
    // authority and root. An empty list with `completes` false goes to the other branch.
    if (attack.expected.empty() && attack.completes) {
      EXPECT_EQ(valid, 1);
      EXPECT_EQ(found, std::vector<Found>{});
      EXPECT_EQ(path_of(*setting.target).size(), 3U);
    } else {
      EXPECT_EQ(valid, 0);
    }
    // Looks for each expected problem among those found, so further ones are allowed. The checks
    // of single rules compare the whole list instead.
    for (const Found& problem : attack.expected) EXPECT_NE(std::ranges::find(found, problem), found.end());
    // Takes the errors out of the queue as well, so that one case cannot leave any to the next.
    // Problems of a path belong on its records, and only a run that broke off may leave errors
    // here.
    const Errors errors = take_errors();
    if (attack.completes) {
      EXPECT_EQ(errors, Errors{});
    } else {
      // Asserts, since back() on an empty list would be undefined behaviour.
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back(), (std::array{66, 236, 66}));
      EXPECT_FALSE(setting.target->issuer_certificate);
    }
  }
}

TEST(VerifyPaths, HangTheIssuersOnACertificateAsFarAsTheStoreGivesThem) {
  const Issued& made = issued();
  Setting setting;
  setting.genuine_path();
  X509_STORE* store = setting.store.store.get();

  const Owned<CERT> end = cert_of(made.end);
  EXPECT_EQ(CERT_get_cert_path(end.get(), store, nullptr), 1);
  const std::vector<const CERT*> path = path_of(*end);
  ASSERT_EQ(path.size(), 3U);
  for (int depth = 0; depth < 3; ++depth) {
    EXPECT_EQ(path[depth]->depth, depth);
    EXPECT_EQ(path[depth]->validity, -1);  // Nothing was verified.
    EXPECT_TRUE(path[depth]->issuer_crl);
  }
  EXPECT_EQ(path[2]->self_issued, 1);

  const Owned<CRL> crl = crl_of(made.authority_crl);
  // A CRL's path starts at its issuer, so it is one link shorter: the authority and the root.
  EXPECT_EQ(CRL_get_cert_path(crl.get(), store, nullptr), 1);
  ASSERT_TRUE(crl->issuer_certificate);
  EXPECT_EQ(path_of(*crl->issuer_certificate).size(), 2U);

  // Neither an issuer that the store lacks nor two authorities that certify each other make a path.
  const Owned<CERT> orphan = cert_of(made.below_unsplittable);
  // This store was never given the issuer. The answer is 0, and the certificate stays alone at
  // depth 0.
  EXPECT_EQ(CERT_get_cert_path(orphan.get(), store, nullptr), 0);
  EXPECT_EQ(orphan->depth, 0);
  EXPECT_FALSE(orphan->issuer_certificate);
  setting.hold(made.first);
  setting.hold(made.second);
  const Owned<CERT> circled = cert_of(made.below_first);
  EXPECT_EQ(CERT_get_cert_path(circled.get(), store, nullptr), 0);
  // The links found before the circle closed stay on the certificate even though the answer is 0:
  // the target, the first authority and the second. Callers must go by the result, not by the
  // length.
  EXPECT_EQ(path_of(*circled).size(), 3U);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifyPaths, WithoutCrlsEachCertificateRecordsThatItHasNone) {
  const Issued& made = issued();
  Setting setting;
  setting.trust(made.root);
  setting.hold(made.authority);
  const Owned<CERT> end = cert_of(made.end);
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 0, &issued_at), 0);
  EXPECT_EQ(found_on_path(*end), (std::vector<Found>{{0, 3}, {1, 3}, {2, 3}}));
  // The same record is verified again with code 3 ignored. Each link becomes valid, so the results
  // of the first run do not stick.
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 1 << 3, &issued_at), 1);
  for (const CERT* link : path_of(*end)) EXPECT_EQ(link->validity, 1);
}

TEST(VerifyPaths, ARevokedCertificateLeavesItsIssuersValid) {
  const Issued& made = issued();
  Setting setting;
  setting.genuine_path(made.revoking_crl);
  const Owned<CERT> end = cert_of(made.end);
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 0, &issued_at), 0);
  EXPECT_EQ(found_on_path(*end), (std::vector<Found>{{0, 23}}));
  const std::vector<const CERT*> path = path_of(*end);
  ASSERT_EQ(path.size(), 3U);
  // Validity passes down from issuer to subject, never up: the revoked end certificate fails
  // alone, and the authority and the root above it stay valid.
  EXPECT_EQ(path[1]->validity, 1);
  EXPECT_EQ(path[2]->validity, 1);
  ASSERT_TRUE(end->issuer_crl);
  EXPECT_EQ(end->issuer_crl->revoked_count, 1);
}

}  // namespace
}  // namespace tarnwell
