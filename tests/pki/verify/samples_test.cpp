// The published sample of RFC 9215, D.2 as a trusted root with its CRL, and what the codes and times mean.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "pki/objects/samples.h"
#include "pki/verify/chain.h"
#include "support/errors.h"
#include "verification.h"

namespace tarnwell {
namespace {

// Runs CERT_verify and CRL_verify on the RFC 9215 samples at fixed times and checks which codes
// they record and which of those the mask ignores. A TwoListStore supplies trusted and untrusted
// objects, and the outcome is then read from the verified object itself: its errors, its validity
// and the issuer objects hung on it. Errors of the calls themselves go to a separate queue, which
// take_errors reads and empties, so an entry left unread would show up in a later check. The mask
// has one bit for a code, so 1 << 18 ignores code 18.
constexpr int self_signed_bit = 1 << 18;

TEST(VerifyErrorTexts, NameEachCodeAndNumberTheRest) {
  const struct {
    long code;
    const char* text;
  } cases[] = {{0, "ok"},
               {2, "unable to get issuer certificate"},
               {3, "unable to get CRL"},
               {7, "certificate signature failure"},
               {13, "format error in certificate notBefore field"},
               {17, "out of memory"},
               {19, "self-signed certificate in certificate chain"},
               {22, "certificate chain too long"},
               {23, "certificate revoked"},
               {24, "last certificate in chain is not trusted"},
               {25, "unknown critical extension"},
               {26, "unused critical extension"},
               {27, "inappropriate key usage"},
               {28, "it isn't a CA's certificate"},
               {50, "application verification failure"},
               {1, "error number 1"},
               {29, "error number 29"},
               {-4, "error number -4"},
               {2147483647, "error number 2147483647"}};
  // EXPECT_STREQ compares characters; EXPECT_EQ on two const char pointers would compare
  // addresses. Codes without a text of their own, such as 1, 29 and -4, fall back to the number in
  // decimal.
  for (const auto& [code, text] : cases) EXPECT_STREQ(X509_verify_cert_error_string(code), text) << code;
}

// The mask has 32 bits, so codes 32 apart share one: 50 modulo 32 is 18, and the bit for 18
// ignores 50 too, but not 19. Code 0 is not ignored even under -1, where every bit is set.
TEST(VerifyErrorTexts, AnIgnoredCodeIsOneWhoseBitModulo32IsSet) {
  const struct {
    int code;
    int mask;
    int ignored;
  } cases[] = {{3, 1 << 3, 1}, {50, self_signed_bit, 1}, {18, self_signed_bit, 1}, {19, self_signed_bit, 0},
               {0, -1, 0},     {23, ~(1 << 23), 0}};
  Owned<Stack<X509_VERIFY_ERROR>> errors;
  for (const auto& [code, mask, ignored] : cases) {
    // The return value is true for a problem that counts and false for an ignored one. Either way
    // an entry is appended, which is why back() is the entry just made.
    EXPECT_EQ(add_verify_error(errors, code, mask), ignored == 0) << code;
    const X509_VERIFY_ERROR* error = errors->items.back();
    EXPECT_EQ(error->code, code);
    EXPECT_EQ(error->ignored, ignored) << code;
    EXPECT_EQ(error->text->text(), X509_verify_cert_error_string(code));
  }
  EXPECT_EQ(sk_X509_VERIFY_ERROR_num(errors.get()), std::ssize(cases));
}

/// D.2 as a trusted root, with a CRL in the same lookup.
struct D2Root {
  // Members are initialised before the constructor body runs, so root, crl and store all exist
  // when trust is called. Only the CRL's section can be chosen; the root stays that of D.2, which
  // lets a test pair it with a CRL signed by another key.
  explicit D2Root(std::string_view crl_section = sample::rfc9215_d2)
      : crl{crl_of(sample_bytes(crl_section, "crl"))} {
    store.trust(*root);
    store.trust(*crl);
  }
  Owned<CERT> root = cert_of(sample_bytes(sample::rfc9215_d2, "certificate"));
  Owned<CRL> crl;
  TwoListStore store;
};

TEST(VerifySamples, TheD2RootIsValidWhileItsCrlIs) {
  // The CRL of D.2 was issued on 2014-01-01 and runs to 2014-01-02; the D.1 CRL bears the same name and
  // another key.
  const struct {
    std::string_view crl;
    tm at;
    // The expected codes in the order they are recorded. The mask ignores 18 alone, so a list of
    // one code means a valid certificate: on 2014-01-03 the CRL has run out, 12 joins 18, and the
    // result is 0.
    std::vector<int> codes;
  } cases[] = {{sample::rfc9215_d2, utc(2014, 1, 1, 12), {18}},
               {sample::rfc9215_d2, utc(2014, 1, 3), {18, 12}},
               {sample::rfc9215_d2, utc(2013, 6, 1), {18, 3}},
               {sample::rfc9215_d1, utc(2014, 1, 1, 12), {18, 8}}};
  for (const auto& [crl, at, codes] : cases) {
    SCOPED_TRACE(testing::Message() << crl << " in " << at.tm_year + 1900 << "-" << at.tm_mday);
    const D2Root sample{crl};
    // The target is decoded afresh, apart from the CERT whose certificate was put in the store,
    // because verification writes its findings onto the target.
    const Owned<CERT> target = cert_of(sample_bytes(sample::rfc9215_d2, "certificate"));
    EXPECT_EQ(CERT_verify(target.get(), sample.store.store.get(), self_signed_bit, &at), codes.size() == 1);
    EXPECT_EQ(codes_on(*target), codes);
    EXPECT_EQ(target->validity, codes.size() == 1);
    // The target is self-signed and so ends its own path; no issuer is hung on it.
    EXPECT_FALSE(target->issuer_certificate);
    // A CRL issued after the time is never used, nor shown.
    if (codes == std::vector{18, 3}) {
      EXPECT_FALSE(target->issuer_crl);
    } else {
      ASSERT_TRUE(target->issuer_crl);
      // The same X509_CRL object that trust put into the store, not merely an equal one.
      EXPECT_EQ(target->issuer_crl->crl.get(), sample.crl->crl.get());
    }
    // Problems with a certificate are recorded on the CERT only; the error queue stays empty even
    // in the cases that fail.
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(VerifySamples, TheSelfSignedBitAloneDecidesForATrustedRootAsTarget) {
  const D2Root sample;
  const tm at = utc(2014, 1, 1, 12);
  // Being in the trusted list does not excuse code 18. With a mask of 0 it counts, and the same
  // certificate at the same time fails.
  EXPECT_EQ(CERT_verify(sample.root.get(), sample.store.store.get(), 0, &at), 0);
  EXPECT_EQ(codes_on(*sample.root), std::vector{18});
  EXPECT_EQ(sample.root->errors->items[0]->ignored, 0);
  // Verified again, the record is replaced, not added to.
  EXPECT_EQ(CERT_verify(sample.root.get(), sample.store.store.get(), self_signed_bit, &at), 1);
  EXPECT_EQ(codes_on(*sample.root), std::vector{18});
  EXPECT_EQ(sample.root->errors->items[0]->ignored, 1);
}

TEST(VerifySamples, AnUntrustedSelfSignedTargetIsNotTrustedWhateverTheMaskOf18) {
  TwoListStore store;
  const Owned<CERT> root = cert_of(sample_bytes(sample::rfc9215_d2, "certificate"));
  const Owned<CRL> crl = crl_of(sample_bytes(sample::rfc9215_d2, "crl"));
  store.hold(*root);
  store.hold(*crl);
  const tm at = utc(2014, 1, 1, 12);
  // The mask removes 18 from the decision but not 24, which is recorded because hold placed the
  // root in the untrusted list.
  EXPECT_EQ(CERT_verify(root.get(), store.store.get(), self_signed_bit, &at), 0);
  EXPECT_EQ(codes_on(*root), (std::vector{18, 24}));
}

TEST(VerifySamples, ACrlOfTheRootIsValidAndOneOfAnotherKeyIsNot) {
  const tm at = utc(2014, 1, 1, 12);
  const D2Root sample;
  // The mask is 0 here, yet the CRL passes although 18 is recorded on its issuer: that code on the
  // issuer's CERT does not make the CRL invalid.
  EXPECT_EQ(CRL_verify(sample.crl.get(), sample.store.store.get(), 0, &at), 1);
  EXPECT_EQ(sample.crl->errors, nullptr);
  ASSERT_TRUE(sample.crl->issuer_certificate);
  EXPECT_EQ(codes_on(*sample.crl->issuer_certificate), std::vector{18});
  EXPECT_EQ(sample.crl->issuer_certificate->validity, 1);

  const Owned<CRL> foreign = crl_of(sample_bytes(sample::rfc9215_d1, "crl"));
  // The D.1 CRL bears the same issuer name, so the D.2 root is found as its issuer, but the
  // signature does not hold under that key. The result is 8 rather than the 20 of a missing
  // issuer.
  EXPECT_EQ(CRL_verify(foreign.get(), sample.store.store.get(), 0, &at), 0);
  ASSERT_NE(foreign->errors, nullptr);
  ASSERT_EQ(foreign->errors->items.size(), 1U);
  EXPECT_EQ(foreign->errors->items[0]->code, 8);

  const tm later = utc(2014, 1, 3);
  // On 2014-01-03 the CRL is a day past its end. Bit 12 lets that pass, and the same call without
  // the bit fails.
  EXPECT_EQ(CRL_verify(sample.crl.get(), sample.store.store.get(), 1 << 12, &later), 1);
  EXPECT_EQ(CRL_verify(sample.crl.get(), sample.store.store.get(), 0, &later), 0);
  EXPECT_EQ(sample.crl->errors->items.at(0)->code, 12);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(VerifySamples, ACrlWithoutItsIssuerFails) {
  TwoListStore store;
  const Owned<CRL> crl = crl_of(sample_bytes(sample::rfc9215_d2, "crl"));
  EXPECT_EQ(CRL_verify(crl.get(), store.store.get(), 0, nullptr), 0);
  ASSERT_NE(crl->errors, nullptr);
  EXPECT_EQ(crl->errors->items.at(0)->code, 20);
  // A missing issuer is reported twice, as code 20 on the CRL and as an entry in the error queue.
  // A null CRL has nowhere to record a code and leaves the queue entry alone.
  EXPECT_EQ(take_errors(), (Errors{{66, 236, 12}}));
  EXPECT_EQ(CRL_verify(nullptr, store.store.get(), 0, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 236, 12}}));
}

TEST(VerifySamples, MissingArgumentsFail) {
  const D2Root sample;
  EXPECT_EQ(CERT_verify(nullptr, sample.store.store.get(), 0, nullptr), 0);
  EXPECT_EQ(CERT_verify(sample.root.get(), nullptr, 0, nullptr), 0);
  // Each of the two calls leaves one entry, so both are read together.
  EXPECT_EQ(take_errors(), (Errors{{66, 236, 12}, {66, 236, 12}}));
}

TEST(VerifyFreshest, TakesTheLatestThisUpdateNotAfterTheTimeAndTheEarlierOnATie) {
  // The D.1 and D.2 CRLs were both issued on 2014-01-01.
  const Owned<CRL> d1 = crl_of(sample_bytes(sample::rfc9215_d1, "crl"));
  const Owned<CRL> d2 = crl_of(sample_bytes(sample::rfc9215_d2, "crl"));
  // D.2 comes first in the list, so on equal issue times it must be the one returned. The stack is
  // given plain pointers; d1 and d2 have to outlive its use.
  Stack<X509_CRL> crls{{d2->crl.get(), d1->crl.get()}};
  const tm after = utc(2014, 1, 1);
  const tm before = utc(2013, 12, 31, 23, 59);
  EXPECT_EQ(X509_CRL_get_freshest(&crls, &after), d2->crl.get());
  // A minute before the issue day neither CRL qualifies, and the answer is null rather than the
  // nearest one.
  EXPECT_EQ(X509_CRL_get_freshest(&crls, &before), nullptr);
  EXPECT_EQ(X509_CRL_get_freshest(&crls, nullptr), d2->crl.get());
  EXPECT_EQ(X509_CRL_get_freshest(nullptr, nullptr), nullptr);
}

TEST(VerifyValidity, AnInvalidIssuerLeavesEveryCertificateBelowItInvalid) {
  std::vector<Owned<CERT>> chain;
  for (const int validity : {1, 1, 0, 1}) {
    chain.emplace_back(CERT_new());
    chain.back()->validity = validity;
  }
  // Linking runs from the root end down, so each CERT already holds its issuer when it is moved.
  // Going upwards, chain[1] would be moved away and empty before its own issuer could be set.
  // Afterwards chain[0] owns the whole path.
  for (size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->issuer_certificate = std::move(chain[i]);
  EXPECT_EQ(CERT_set_valid(chain[0].get()), 0);
  const std::vector<const CERT*> path = path_of(*chain[0]);
  std::vector<int> validities;
  for (const CERT* link : path) validities.push_back(link->validity);
  // From the target up the values were 1, 1, 0, 1. The 0 at the third place pulls down the two
  // below it, while the root above it keeps its 1.
  EXPECT_EQ(validities, (std::vector{0, 0, 0, 1}));
}

TEST(VerifyValidity, AnIgnoredErrorLeavesACertificateValid) {
  const Owned<CERT> cert{CERT_new()};
  EXPECT_EQ(CERT_is_valid(cert.get()), 1);
  add_verify_error(cert->errors, 3, 1 << 3);
  EXPECT_EQ(CERT_is_valid(cert.get()), 1);
  add_verify_error(cert->errors, 23, 1 << 3);
  // The mask has no bit for 23, so this second entry counts, and one such entry is enough whatever
  // else is ignored.
  EXPECT_EQ(CERT_is_valid(cert.get()), 0);
  EXPECT_EQ(cert->validity, 0);
}

/// What the callback heard: the code of each problem, and 0 for each certificate that passed.
std::vector<int> heard;

// Returning 1 tells the verification to carry on after a problem, so a single run collects all of
// them.
int hear(int ok, X509_STORE_CTX* context) {
  heard.push_back(ok != 0 ? 0 : context->error);
  return 1;
}

/// D.2 with the month of a time made 13: its signature no longer holds either.
Owned<X509> with_bad_month(std::string_view time) {
  Bytes der = sample_bytes(sample::rfc9215_d2, "certificate");
  const std::string_view text = text_of(der);
  const size_t at = text.find(time);
  if (at == std::string_view::npos) throw std::runtime_error{"no such time"};
  // For the 13 characters of 010101000000Z the month starts at 13 - 11 = 2, and for the 15 of
  // 20501231000000Z at 4. Overwriting two digits keeps every DER length correct.
  const size_t month = at + time.size() - 11;  // Both forms end in MMDDhhmmssZ.
  der.at(month) = '1';
  der.at(month + 1) = '3';
  // d2i_X509 advances the pointer it is given, so it gets a separate one.
  const uint8_t* in = der.data();
  return Owned<X509>{d2i_X509(nullptr, &in, std::ssize(der))};
}

TEST(VerifySslVerify, ReportsTimesThatDoNotConvertInPlaceOfComparingThem) {
  // The CERT of such a certificate cannot be made, so only a callback of one's own hears them.
  const struct {
    std::string_view time;
    int code;
  } cases[] = {{"010101000000Z", 13}, {"20501231000000Z", 14}};
  for (const auto& [time, code] : cases) {
    SCOPED_TRACE(code);
    const Owned<X509> certificate = with_bad_month(time);
    ASSERT_TRUE(certificate);
    const Owned<CERT> unreadable{CERT_split(certificate.get(), -1)};
    EXPECT_FALSE(unreadable);
    // Drops what the failed CERT_split queued, so that the check at the end sees only what
    // verification adds.
    take_errors();

    TwoListStore store;
    EXPECT_EQ(X509_LOOKUP_add_cert(store.trusted, certificate.get()), 1);
    X509_STORE_CTX context;
    // The context must be initialised before verify and verify_cb are set on it.
    X509_STORE_CTX_init(&context, store.store.get(), certificate.get(), nullptr);
    context.verify = SSL_verify;
    context.verify_cb = hear;
    // The list is shared by all cases and would otherwise still hold the codes of the previous
    // one.
    heard.clear();
    EXPECT_EQ(X509_verify_cert(&context), 1);
    // Self-signed, a signature over other bytes, the time, and no CRL; then the pass.
    EXPECT_EQ(heard, (std::vector{18, 7, code, 3, 0}));

    // Without a callback the first problem ends the verification.
    context.verify_cb = nullptr;
    EXPECT_EQ(X509_verify_cert(&context), 0);
    EXPECT_EQ(context.error, 18);
    X509_STORE_CTX_cleanup(&context);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
