// Paths made on purpose so that they must not verify, each beside the genuine path that must.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "openssl_authority.h"
#include "support/errors.h"
#include "verification.h"

namespace tarnwell {
namespace {

const std::string authority_extensions =
    "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n";
const std::string end_extensions =
    "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n";
const std::string crl_extensions = "authorityKeyIdentifier = keyid:always\n";
// A subjectDirectoryAttributes whose dateOfBirth is a GeneralizedTime (RFC 3739, 3.2.2), which the
// decomposition cannot take: a certificate that carries it cannot be split.
const std::string unsplittable_extensions =
    authority_extensions +
    "2.5.29.9 = DER:301F301D06082B060105050709013111180F31393730303130313030303030305A\n";

/// A root, an authority below it and an end certificate below that, with the CRLs of both, and the
/// certificates of the attacks.
struct Issued {
  Issued() {
    root = openssl.issue("root", "/CN=Tarnwell Verify Root", "", authority_extensions, "0A");
    authority = openssl.issue("authority", "/CN=Tarnwell Verify CA", "root", authority_extensions, "0B");
    end = openssl.issue("end", "/CN=Tarnwell Verify End", "authority", end_extensions, "0C");
    root_crl = openssl.crl("root", "root_revocations", crl_extensions);
    authority_crl = openssl.crl("authority", "authority_revocations", crl_extensions);
    openssl.revoke("listing_end", "authority", "end");
    revoking_crl = openssl.crl("authority", "listing_end", crl_extensions);
    fresher_delta = openssl.crl("authority", "authority_revocations",
                                crl_extensions + "2.5.29.27 = critical,DER:020102\n", "20240601000000Z");

    below_end = openssl.issue("below_end", "/CN=Tarnwell Verify Below End", "end", end_extensions, "0D");
    plain_end = openssl.issue("plain_end", "/CN=Tarnwell Verify Plain End", "authority",
                              "keyUsage = digitalSignature\nauthorityKeyIdentifier = keyid:always\n", "0E");
    below_plain_end = openssl.issue("below_plain_end", "/CN=Tarnwell Verify Below Plain", "plain_end",
                                    end_extensions, "0F");
    end_crl = openssl.crl("end", "end_revocations", crl_extensions);
    plain_end_crl = openssl.crl("plain_end", "plain_end_revocations", crl_extensions);

    look_alike = openssl.issue("look_alike", "/CN=Tarnwell Verify Root", "", authority_extensions, "0A");

    // Each of the two authorities is issued by the other: B first by a stand-in of its own name and key.
    openssl.issue("b_stand_in", "/CN=Tarnwell Verify B", "", authority_extensions, "10");
    first = openssl.issue("first", "/CN=Tarnwell Verify A", "b_stand_in", authority_extensions, "11");
    second =
        openssl.issue("second", "/CN=Tarnwell Verify B", "first", authority_extensions, "12", "b_stand_in");
    below_first = openssl.issue("below_first", "/CN=Tarnwell Verify Below A", "first", end_extensions, "13");
    first_crl = openssl.crl("first", "first_revocations", crl_extensions);
    second_crl = openssl.crl("second", "second_revocations", crl_extensions);

    unsplittable =
        openssl.issue("unsplittable", "/CN=Tarnwell Verify Odd CA", "root", unsplittable_extensions, "14");
    below_unsplittable = openssl.issue("below_unsplittable", "/CN=Tarnwell Verify Below Odd", "unsplittable",
                                       end_extensions, "15");
    unsplittable_crl = openssl.crl("unsplittable", "unsplittable_revocations", crl_extensions);
  }

  OpensslAuthority openssl;
  Bytes root, authority, end, root_crl, authority_crl, revoking_crl, fresher_delta;
  Bytes below_end, plain_end, below_plain_end, end_crl, plain_end_crl;
  Bytes look_alike;
  Bytes first, second, below_first, first_crl, second_crl;
  Bytes unsplittable, below_unsplittable, unsplittable_crl;
};

const Issued& issued() {
  static const Issued* const all = new Issued;
  return *all;
}

const tm at = utc(2025, 6, 1);

/// What a case verifies: the target against `store`, with `untrusted` certificates, all owned here.
struct Setting {
  TwoListStore store;
  std::vector<Owned<CERT>> untrusted;
  std::vector<Owned<CRL>> kept;
  Owned<CERT> target;
  int ignore_mask = 0;

  const CERT& trust(const Bytes& der) { return kept_cert(der, &TwoListStore::trust); }
  const CERT& hold(const Bytes& der) { return kept_cert(der, &TwoListStore::hold); }
  void trust_crl(const Bytes& der) { store.trust(*kept.emplace_back(crl_of(der))); }
  void hold_crl(const Bytes& der) { store.hold(*kept.emplace_back(crl_of(der))); }

  /// A certificate that the untrusted lookup holds although no CERT can be made of it.
  void hold_unsplit(const Bytes& der) {
    const uint8_t* in = der.data();
    X509* certificate = unsplit.emplace_back(d2i_X509(nullptr, &in, std::ssize(der))).get();
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(X509_LOOKUP_add_cert(store.untrusted, certificate), 1);
  }

  /// The genuine root, trusted with its CRL, and the authority with a CRL of its own in the untrusted lookup.
  void genuine_path(const Bytes& authority_crl = issued().authority_crl) {
    trust(issued().root);
    trust_crl(issued().root_crl);
    hold(issued().authority);
    hold_crl(authority_crl);
  }

  std::optional<TwoListStore> elsewhere;

 private:
  const CERT& kept_cert(const Bytes& der, void (TwoListStore::*add)(const CERT&) const) {
    const CERT& cert = *held.emplace_back(cert_of(der));
    (store.*add)(cert);
    return cert;
  }
  std::vector<Owned<CERT>> held;
  std::vector<Owned<X509>> unsplit;
};

struct Attack {
  const char* name;
  std::function<void(Setting&)> set_up;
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
         s.untrusted.push_back(cert_of(made.root));
         s.target = cert_of(made.end);
       },
       {}},
      {"an end certificate as issuer",
       [&](Setting& s) {
         s.genuine_path();
         s.hold(made.end);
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
         s.untrusted.push_back(cert_of(made.look_alike));
         s.untrusted.push_back(cert_of(made.authority));
         s.target = cert_of(made.end);
       },
       {{1, 7}, {2, 19}, {2, 24}}},
      {"two authorities that certify each other",
       [&](Setting& s) {
         s.genuine_path();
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
      {"a revoked certificate, with a missing CRL ignored",
       [&](Setting& s) {
         s.genuine_path(made.revoking_crl);
         s.ignore_mask = 1 << 3;
         s.target = cert_of(made.end);
       },
       {{0, 23}}},
      {"a revoked certificate beside a fresher delta CRL",
       [&](Setting& s) {
         s.genuine_path(made.revoking_crl);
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
    const Owned<Stack<CERT>> untrusted = list_of(std::move(setting.untrusted));
    const int valid = _CERT_verify(setting.target.get(), setting.store.store.get(), untrusted.get(), nullptr,
                                   setting.ignore_mask, &at);
    const std::vector<Found> found = found_on_path(*setting.target);
    EXPECT_EQ(setting.target->validity, valid);
    if (attack.expected.empty() && attack.completes) {
      EXPECT_EQ(valid, 1);
      EXPECT_EQ(found, std::vector<Found>{});
      EXPECT_EQ(path_of(*setting.target).size(), 3U);
    } else {
      EXPECT_EQ(valid, 0);
    }
    for (const Found& problem : attack.expected) EXPECT_NE(std::ranges::find(found, problem), found.end());
    const Errors errors = take_errors();
    if (attack.completes) {
      EXPECT_EQ(errors, Errors{});
    } else {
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
  EXPECT_EQ(CRL_get_cert_path(crl.get(), store, nullptr), 1);
  ASSERT_TRUE(crl->issuer_certificate);
  EXPECT_EQ(path_of(*crl->issuer_certificate).size(), 2U);

  // Neither an issuer that the store lacks nor two authorities that certify each other make a path.
  const Owned<CERT> orphan = cert_of(made.below_unsplittable);
  EXPECT_EQ(CERT_get_cert_path(orphan.get(), store, nullptr), 0);
  EXPECT_EQ(orphan->depth, 0);
  EXPECT_FALSE(orphan->issuer_certificate);
  setting.hold(made.first);
  setting.hold(made.second);
  const Owned<CERT> circled = cert_of(made.below_first);
  EXPECT_EQ(CERT_get_cert_path(circled.get(), store, nullptr), 0);
  EXPECT_EQ(path_of(*circled).size(), 3U);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifyPaths, WithoutCrlsEachCertificateRecordsThatItHasNone) {
  const Issued& made = issued();
  Setting setting;
  setting.trust(made.root);
  setting.hold(made.authority);
  const Owned<CERT> end = cert_of(made.end);
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 0, &at), 0);
  EXPECT_EQ(found_on_path(*end), (std::vector<Found>{{0, 3}, {1, 3}, {2, 3}}));
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 1 << 3, &at), 1);
  for (const CERT* link : path_of(*end)) EXPECT_EQ(link->validity, 1);
}

TEST(VerifyPaths, ARevokedCertificateLeavesItsIssuersValid) {
  const Issued& made = issued();
  Setting setting;
  setting.genuine_path(made.revoking_crl);
  const Owned<CERT> end = cert_of(made.end);
  EXPECT_EQ(CERT_verify(end.get(), setting.store.store.get(), 0, &at), 0);
  EXPECT_EQ(found_on_path(*end), (std::vector<Found>{{0, 23}}));
  const std::vector<const CERT*> path = path_of(*end);
  ASSERT_EQ(path.size(), 3U);
  EXPECT_EQ(path[1]->validity, 1);
  EXPECT_EQ(path[2]->validity, 1);
  ASSERT_TRUE(end->issuer_crl);
  EXPECT_EQ(end->issuer_crl->revoked_count, 1);
}

}  // namespace
}  // namespace tarnwell
