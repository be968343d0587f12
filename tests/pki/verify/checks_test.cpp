// The checks of a path one by one, each on a path made so that it alone decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "issued_paths.h"
#include "pki/verify/chain.h"
#include "pki/x509/comparison.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

struct Case {
  const char* name;
  std::function<void(Setting&)> set_up;
  std::vector<Found> expected;  ///< Every problem recorded on the path, from the target up.
};

/// Verifies each case, `runs` times over the same records, and compares all that its path records.
void verify_each(const std::vector<Case>& cases, int runs = 1) {
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Setting setting;
    each.set_up(setting);
    const bool clean = std::ranges::all_of(
        each.expected, [&](const Found& problem) { return is_ignored(problem.second, setting.ignore_mask); });
    for (int run = 0; run < runs; ++run) {
      EXPECT_EQ(setting.verify(), clean ? 1 : 0);
      EXPECT_EQ(found_on_path(*setting.target), each.expected);
    }
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(VerifyChecks, OnlyTheTrustedAnchorMayLackBasicConstraints) {
  const Issued& made = issued();
  const auto version_1_path = [&](Setting& s) {
    s.trust_crl(made.v1_root_crl);
    s.hold(made.v1_authority);
    s.hold_crl(made.v1_authority_crl);
    s.target = cert_of(made.v1_end);
  };
  verify_each({
      {"a trusted version 1 root",
       [&](Setting& s) {
         s.trust(made.v1_root);
         version_1_path(s);
       },
       {}},
      {"an untrusted version 1 root",
       [&](Setting& s) {
         s.hold(made.v1_root);
         version_1_path(s);
       },
       {{2, 19}, {2, 24}, {2, 28}}},
      {"a version 1 intermediate",
       [&](Setting& s) {
         s.genuine_path();
         s.hold(made.v1_intermediate);
         s.hold_crl(made.v1_intermediate_crl);
         s.target = cert_of(made.below_v1_intermediate);
       },
       {{1, 28}}},
  });
}

TEST(VerifyChecks, RecordEveryFailureOfTheExtensionsWhateverTheMaskIgnores) {
  const Issued& made = issued();
  const auto odd_usage_path = [&](int ignore_mask) {
    return [&made, ignore_mask](Setting& s) {
      s.genuine_path();
      s.hold(made.odd_usage);
      s.hold_crl(made.odd_usage_crl);
      s.target = cert_of(made.below_odd_usage);
      s.ignore_mask = ignore_mask;
    };
  };
  const std::vector<Found> all_three{{1, 25}, {1, 27}, {1, 28}};
  verify_each({
      {"25 ignored", odd_usage_path(1 << 25), all_three},
      {"all three ignored", odd_usage_path(1 << 25 | 1 << 27 | 1 << 28), all_three},
  });
}

TEST(VerifyChecks, TellAStoreCertificateWithoutItsIssuerFromAnotherCertificate) {
  const Issued& made = issued();
  const auto crls = [&](Setting& s) {
    s.trust_crl(made.root_crl);
    s.hold_crl(made.authority_crl);
    s.target = cert_of(made.end);
  };
  verify_each({
      {"the target's issuer is missing",
       [&](Setting& s) {
         s.trust(made.root);
         crls(s);
       },
       {{0, 20}, {0, 21}}},
      {"an untrusted certificate's issuer is missing",
       [&](Setting& s) {
         s.untrusted.push_back(cert_of(made.authority));
         crls(s);
       },
       {{1, 20}}},
      {"a store certificate's issuer is missing",
       [&](Setting& s) {
         s.hold(made.authority);
         crls(s);
       },
       {{1, 2}}},
      // Above a certificate of the store the store alone gives issuers.
      {"a store certificate's issuer is among the untrusted certificates alone",
       [&](Setting& s) {
         s.hold(made.authority);
         s.untrusted.push_back(cert_of(made.root));
         crls(s);
       },
       {{1, 2}}},
      {"an untrusted certificate's issuer is in the store",
       [&](Setting& s) {
         s.trust(made.root);
         s.untrusted.push_back(cert_of(made.authority));
         crls(s);
       },
       {}},
  });
}

TEST(VerifyChecks, ShowTheFreshestCompleteCrlAndReadTheFreshestOfEachKind) {
  const Issued& made = issued();
  const struct {
    const char* name;
    std::vector<const Bytes*> crls;  ///< Those of the authority.
    std::vector<Found> expected;
    const Bytes* shown;
  } cases[] = {
      {"a revoking CRL and a fresher delta CRL",
       {&made.revoking_crl, &made.fresher_delta},
       {{0, 23}},
       &made.revoking_crl},
      {"the same the other way round",
       {&made.fresher_delta, &made.revoking_crl},
       {{0, 23}},
       &made.revoking_crl},
      {"a CRL and a fresher delta CRL", {&made.authority_crl, &made.fresher_delta}, {}, &made.authority_crl},
      // A delta CRL only updates a complete one (RFC 5280, 5.2.4).
      {"a delta CRL alone", {&made.fresher_delta}, {{0, 3}}, nullptr},
  };
  for (const auto& [name, crls, expected, shown] : cases) {
    SCOPED_TRACE(name);
    Setting setting;
    setting.trust(made.root);
    setting.trust_crl(made.root_crl);
    setting.hold(made.authority);
    for (const Bytes* crl : crls) setting.hold_crl(*crl);
    setting.target = cert_of(made.end);
    EXPECT_EQ(setting.verify(), expected.empty() ? 1 : 0);
    EXPECT_EQ(found_on_path(*setting.target), expected);
    if (shown == nullptr) {
      EXPECT_FALSE(setting.target->issuer_crl);
    } else {
      ASSERT_TRUE(setting.target->issuer_crl);
      EXPECT_EQ(X509_CRL_compare(setting.target->issuer_crl->crl.get(), crl_of(*shown)->crl.get()), 0);
    }
    EXPECT_EQ(take_errors(), Errors{});
  }
}

/// The DER with the unused-bits octet of its signature, a BIT STRING of 64 octets at the end, made 1: the
/// signature can then not be checked at all.
Bytes with_unused_bit(Bytes der) {
  const size_t at = der.size() - 67;
  if (der.at(at) != 0x03 || der.at(at + 1) != 0x41) throw std::runtime_error{"no such signature"};
  der.at(at + 2) = 0x01;
  return der;
}

TEST(VerifyChecks, CountOnlyASignatureThatChecksAsVerifiedAlsoWhenItCannotBeChecked) {
  const Issued& made = issued();
  const Bytes spoilt_end = with_unused_bit(made.end);
  const Bytes spoilt_crl = with_unused_bit(made.authority_crl);
  {
    const Owned<CERT> end = cert_of(spoilt_end);
    const Owned<CERT> authority = cert_of(made.authority);
    const Owned<EVP_PKEY> key{X509_get_pubkey(authority->certificate.get())};
    EXPECT_EQ(X509_verify_cached(end->certificate.get(), key.get()), -1);
    const Owned<CRL> crl = crl_of(spoilt_crl);
    EXPECT_EQ(X509_CRL_verify_cached(crl->crl.get(), key.get()), -1);
    take_errors();
  }

  // Twice over the same records, so that a result cached the first time would show.
  verify_each({{"a certificate",
                [&](Setting& s) {
                  s.genuine_path();
                  s.target = cert_of(spoilt_end);
                },
                {{0, 7}}},
               {"the CRL of its issuer",
                [&](Setting& s) {
                  s.genuine_path(spoilt_crl);
                  s.target = cert_of(made.end);
                },
                {{0, 8}}}},
              2);

  const Owned<CRL> crl = crl_of(spoilt_crl);
  Setting setting;
  setting.genuine_path();
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(CRL_verify(crl.get(), setting.store.store.get(), 0, &issued_at), 0);
    ASSERT_NE(crl->errors, nullptr);
    ASSERT_EQ(crl->errors->items.size(), 1U);
    EXPECT_EQ(crl->errors->items[0]->code, 8);
    ASSERT_TRUE(crl->issuer_certificate);
    EXPECT_EQ(crl->issuer_certificate->validity, 1);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifyChecks, ACrlWhoseIssuerCannotBeVerifiedIsInvalidAndNoFailure) {
  const Issued& made = issued();
  Setting setting;
  setting.genuine_path();
  setting.hold_unsplit(made.unsplittable);
  setting.hold(made.below_unsplittable);
  setting.hold_crl(made.unsplittable_crl);
  const Owned<CRL> crl = crl_of(made.below_unsplittable_crl);
  EXPECT_EQ(CRL_verify(crl.get(), setting.store.store.get(), 0, &issued_at), 0);
  EXPECT_EQ(crl->errors, nullptr);
  ASSERT_TRUE(crl->issuer_certificate);
  EXPECT_EQ(crl->issuer_certificate->validity, 0);
  EXPECT_FALSE(crl->issuer_certificate->issuer_certificate);
  EXPECT_EQ(take_errors(), Errors{});
}

/// What the callback heard: the code, 0 for a pass, the depth and the place in the chain of the certificate.
std::vector<std::tuple<int, int, int>> heard;

int hear(int ok, X509_STORE_CTX* context) {
  heard.emplace_back(ok != 0 ? 0 : context->error, context->error_depth,
                     position_in_chain(*context, context->current_cert));
  return 1;
}

/// The DER of a certificate with the algorithm of its GOST R 34.10-2012 256-bit key made one that nobody
/// knows, 1.2.643.7.1.1.1.127.
Bytes with_unknown_key(Bytes der) {
  constexpr uint8_t algorithm[] = {0x06, 0x08, 0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x01, 0x01};
  const auto found = std::search(der.begin(), der.end(), std::begin(algorithm), std::end(algorithm));
  if (found == der.end()) throw std::runtime_error{"no such key"};
  found[std::ssize(algorithm) - 1] = 0x7F;
  return der;
}

TEST(VerifySslVerify, ReportsAnIssuerKeyThatDoesNotDecodeOnTheIssuer) {
  const Issued& made = issued();
  const Bytes keyless = with_unknown_key(made.root);
  const uint8_t* in = keyless.data();
  const Owned<X509> root{d2i_X509(nullptr, &in, std::ssize(keyless))};
  ASSERT_TRUE(root);
  // Such a key makes the certificate unreadable as a CERT, so only a callback of one's own hears it.
  EXPECT_FALSE(Owned<CERT>{CERT_split(root.get(), -1)});
  take_errors();

  TwoListStore store;
  EXPECT_EQ(X509_LOOKUP_add_cert(store.trusted, root.get()), 1);
  const Owned<CERT> authority = cert_of(made.authority);
  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store.store.get(), authority->certificate.get(), nullptr);
  context.verify = SSL_verify;
  context.verify_cb = hear;
  heard.clear();
  EXPECT_EQ(X509_verify_cert(&context), 1);
  X509_STORE_CTX_cleanup(&context);
  // The root is checked with its own key, then the authority with the root's: each signature stays
  // unchecked (7), and neither has a CRL.
  EXPECT_EQ(heard,
            (std::vector<std::tuple<int, int, int>>{
                {6, 1, 1}, {7, 1, 1}, {3, 1, 1}, {0, 1, 1}, {6, 1, 1}, {7, 0, 0}, {3, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifyChains, StopAtTheDepthLimitWithAProblemOnTheTop) {
  const Issued& made = issued();
  Setting setting;
  setting.genuine_path();
  const Owned<CERT> end = cert_of(made.end);
  const struct {
    int depth;
    std::vector<std::tuple<int, int, int>> heard;
  } cases[] = {
      // The target alone, with nothing above it to check it with.
      {0, {{22, 0, 0}, {21, 0, 0}}},
      // The target checked with the key of the authority, which nothing checks.
      {1, {{22, 1, 1}, {0, 0, 0}}},
      {2, {{0, 2, 2}, {0, 1, 1}, {0, 0, 0}}},
  };
  for (const auto& [depth, expected] : cases) {
    SCOPED_TRACE(depth);
    X509_STORE_CTX context;
    X509_STORE_CTX_init(&context, setting.store.store.get(), end->certificate.get(), nullptr);
    context.depth = depth;
    context.verify = SSL_verify;
    context.verify_cb = hear;
    heard.clear();
    EXPECT_EQ(X509_verify_cert(&context), 1);
    EXPECT_EQ(std::ssize(context.chain->items), depth + 1);
    EXPECT_EQ(heard, expected);

    // Without a callback the short path ends the verification.
    context.verify_cb = nullptr;
    EXPECT_EQ(X509_verify_cert(&context), depth == 2 ? 1 : 0);
    EXPECT_EQ(context.error, depth == 2 ? 0 : 22);
    X509_STORE_CTX_cleanup(&context);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifyValidity, WalksALongChainWithoutRecursion) {
  // Deeper than any stack would take, one frame a link.
  constexpr int length = 300000;
  for (const bool top_valid : {true, false}) {
    SCOPED_TRACE(top_valid);
    Owned<CERT> chain{CERT_new()};
    CERT* top = chain.get();
    for (int link = 1; link < length; ++link) {
      top->validity = 1;
      top->issuer_certificate.reset(CERT_new());
      top = top->issuer_certificate.get();
    }
    top->validity = top_valid ? 1 : 0;
    EXPECT_EQ(CERT_set_valid(chain.get()), top_valid ? 1 : 0);
    EXPECT_EQ(chain->issuer_certificate->validity, top_valid ? 1 : 0);
    chain.reset();  // CERT_free, link by link.
  }
}

}  // namespace
}  // namespace tarnwell
