// Token signing with a GOST R 34.10-2012 key, the signed message read by the OpenSSL GOST engine: its content
// type, signingCertificateV2 and which certificates it ships; what the content must hold first.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sstream>

#include "messages/cms/verify.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/signing_parties.h"
#include "tsp/signing.h"
#include "tsp/support/getters.h"
#include "tsp/token.h"

namespace tarnwell {
namespace {

// RFC 3161, 2.4.1: MessageImprint of SHA-256 (no parameters) over "abc", the hash of FIPS 180-2, B.1.
const char* const sha256_imprint = "302f300b0609608648016503040201"
                                   "0420ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

/// The lines of the engine's print that contain `key`, trimmed.
std::vector<std::string> lines_with(std::string_view text, std::string_view key) {
  std::vector<std::string> found;
  std::istringstream lines{std::string{text}};
  for (std::string line; std::getline(lines, line);) {
    if (line.find(key) == std::string::npos) continue;
    // Only the leading blanks go; with a key that is not all blanks, a line that holds it has a
    // character to start from.
    found.push_back(line.substr(line.find_first_not_of(' ')));
  }
  return found;
}

/// What the engine's ts printer gives for the field.
std::string engine_field(ByteView token, std::string_view field) {
  const std::vector<std::string> found = lines_with(
      text_of(ask_gost_engine("ts", "-reply -token_in -in /dev/stdin -token_out -text", token)), field);
  // A field printed twice or not at all gives a text that equals none of the expected lines, so
  // the comparison fails instead of resting on the first of several lines.
  return found.size() == 1 ? found.front() : "(not once)";
}

// Shares one set of certificates and keys between the tests, made by the first SetUp and kept
// until the suite ends. "tsa" signs; "other" serves as an unrelated certificate in the token's
// list and as a key that does not belong to the certificate of "tsa".
class Signing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!parties) parties.reset(new SigningParties("", {{"tsa", 1}, {"other", 3}}));
  }
  static void TearDownTestSuite() { parties.reset(); }

  /// A token of the fields the authority must give: policy, imprint, serial number.
  static Owned<TIME_STAMP_TOKEN> filled(bool policy = true, bool imprint = true, bool serial = true) {
    Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
    const Bytes der = from_hex(sha256_imprint);
    // An argument of false skips its setter, so the field stays unset: filled(false) gives a token
    // with imprint and serial number but no policy.
    EXPECT_TRUE(!policy || TIME_STAMP_TOKEN_set_policy(token.get(), "1.3.6.1.4.1.99999.7", -1) == 1);
    EXPECT_TRUE(!imprint ||
                TIME_STAMP_TOKEN_set_message_imprint(token.get(), der.data(), std::ssize(der)) == 1);
    EXPECT_TRUE(!serial || TIME_STAMP_TOKEN_set_serial_number(token.get(), "\x07", 1) == 1);
    return token;
  }

  // The certificate is that of "tsa" whatever the key, so the key of "other" makes a mismatched
  // pair.
  static int sign(TIME_STAMP_TOKEN* token, CmsFlag flags, const char* key = "tsa") {
    // The generator is not passed on but works by being in scope, so it has to live until the
    // signing call has returned.
    const ScriptedRandom generator = ample_random();
    return TIME_STAMP_TOKEN_sign(token, parties->at("tsa").cert.get(), parties->at(key).key.key.get(), flags);
  }

  static inline std::unique_ptr<const SigningParties> parties;
};

// Each row signs a fresh token, then reads the message through the engine's print and through the
// library's own verification. With flags 0 the signer's certificate is added to a list that lacks
// it, not repeated in a list that has it, and left out when there is no list.
TEST_F(Signing, ShipsTheSignerCertificateByFlagOrWhenTheListLacksIt) {
  struct Case {
    const char* name;
    CmsFlag flags;
    std::vector<const char*> extra;
    std::vector<std::string> subjects;
  };
  const Case cases[] = {
      {"flags 0, no list", CmsFlag::none, {}, {}},
      {"flags 0, an unrelated one",
       CmsFlag::none,
       {"other"},
       {"subject: CN=Tarnwell-other", "subject: CN=Tarnwell-tsa"}},
      {"flags 0, the signer's alone", CmsFlag::none, {"tsa"}, {"subject: CN=Tarnwell-tsa"}},
      {"signer certificate, no list", CmsFlag::signer_certificate, {}, {"subject: CN=Tarnwell-tsa"}},
  };
  for (const Case& c : cases) {
    const Owned<TIME_STAMP_TOKEN> token = filled();
    for (const char* name : c.extra)
      ASSERT_EQ(TIME_STAMP_TOKEN_add_cert(token.get(), parties->at(name).cert.get()), 1);
    ASSERT_EQ(sign(token.get(), c.flags), 1) << c.name;
    EXPECT_EQ(take_errors(), Errors{}) << c.name;
    const Bytes der = got(TIME_STAMP_TOKEN_encode, token.get());
    const std::string print{text_of(ask_gost_engine("cms", "-cmsout -print -inform DER", der))};
    // A SET OF, whose order is the encoder's (X.690, 11.6).
    std::vector<std::string> subjects = lines_with(print, "subject:");
    // The subjects in the table have to be in this order too: "other" before "tsa".
    std::ranges::sort(subjects);
    EXPECT_EQ(subjects, c.subjects) << c.name;
    EXPECT_EQ(lines_with(print, "eContentType:"),
              std::vector<std::string>{"eContentType: id-smime-ct-TSTInfo (1.2.840.113549.1.9.16.1.4)"})
        << c.name;
    EXPECT_EQ(
        lines_with(print, "(1.2.840.113549.1.9.16.2.47)"),
        std::vector<std::string>{"object: id-smime-aa-signingCertificateV2 (1.2.840.113549.1.9.16.2.47)"})
        << c.name;
    // The key's own digest, not the SHA-1 asked for.
    EXPECT_EQ(lines_with(print, "(1.2.643.7.1.1.2.2)").size(), 2u)
        << c.name;  // digestAlgorithms, the signer's

    // The token holds a parsed message, which verifies at once.
    const Owned<X509_STORE> store{X509_STORE_new()};
    // The result 1 is not the verdict on the signature: the row that ships no certificate gets it
    // as well, with a signature_status of -1. The store is empty, so a status of 1 does not stand
    // for a trusted chain.
    ASSERT_EQ(CMS_verify(token->message.get(), store.get(), 0, nullptr), 1) << c.name;
    ASSERT_EQ(sk_CMS_SIGNATURE_num(token->message->signatures.get()), 1) << c.name;
    EXPECT_EQ(sk_CMS_SIGNATURE_value(token->message->signatures.get(), 0)->signature_status,
              c.subjects.empty() ? -1 : 1)
        << c.name;
    // Drops what verification may have queued, because the next row expects an empty queue after
    // signing.
    take_errors();
  }
}

TEST_F(Signing, RefusesContentThatLacksAFieldAndLeavesNoMessage) {
  struct Case {
    const char* name;
    Owned<TIME_STAMP_TOKEN> token;
    Errors errors;
  };
  Case cases[] = {
      {"no content", Owned<TIME_STAMP_TOKEN>{TIME_STAMP_TOKEN_new()}, {{80, 165, 102}}},
      {"no policy", filled(false, true, true), {{80, 165, 102}}},
      {"no imprint", filled(true, false, true), {{80, 165, 102}}},
      {"no serial number", filled(true, true, false), {{80, 165, 102}}},
      {"key of another certificate", filled(), {{33, 140, 12}, {80, 165, 33}}},
  };
  for (Case& c : cases) {
    // The reason in the row's last entry picks the key: 33 signs with that of "other", the rest
    // with the matching one. A new row that ends in 33 gets the mismatched key too.
    EXPECT_EQ(sign(c.token.get(), CmsFlag::none, c.errors.back()[2] == 33 ? "other" : "tsa"), 0) << c.name;
    EXPECT_EQ(take_errors(), c.errors) << c.name;
    EXPECT_FALSE(c.token->message) << c.name;
    // copied_out stops once the size call fails, so the encoder queues one entry and not two; got
    // would fail the test, since it expects both calls to succeed.
    EXPECT_EQ(copied_out(TIME_STAMP_TOKEN_encode, c.token.get()), Bytes{}) << c.name;
    EXPECT_EQ(take_errors(), (Errors{{80, 166, 102}})) << c.name;
  }
  const SigningParty& tsa = parties->at("tsa");
  const Owned<TIME_STAMP_TOKEN> token = filled();
  EXPECT_EQ(TIME_STAMP_TOKEN_sign(token.get(), nullptr, tsa.key.key.get(), CmsFlag::none), 0);
  EXPECT_EQ(TIME_STAMP_TOKEN_sign(token.get(), tsa.cert.get(), nullptr, CmsFlag::none), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 165, 100}, {80, 165, 100}}));
}

TEST_F(Signing, AFailedSigningKeepsThePreviousMessage) {
  const Owned<TIME_STAMP_TOKEN> token = filled();
  ASSERT_EQ(sign(token.get(), CmsFlag::none), 1);
  const Bytes first = got(TIME_STAMP_TOKEN_encode, token.get());
  EXPECT_EQ(sign(token.get(), CmsFlag::none, "other"), 0);
  EXPECT_EQ(take_errors().back(), (std::array{80, 165, 33}));
  // The whole encodings are compared, so a message that the failed call replaced even in part
  // would show.
  EXPECT_EQ(got(TIME_STAMP_TOKEN_encode, token.get()), first);
}

TEST_F(Signing, NamesTheSignerAsAuthorityWhenAsked) {
  for (const int include : {1, 0}) {
    const Owned<TIME_STAMP_TOKEN> token = filled();
    // The setter takes a flag and no name: the name printed is the subject of the certificate that
    // sign passes.
    ASSERT_EQ(TIME_STAMP_TOKEN_include_tsa(token.get(), include), 1);
    ASSERT_EQ(sign(token.get(), CmsFlag::none), 1);
    // RFC 3161, 2.4.2: tsa [0] GeneralName, here a directoryName.
    EXPECT_EQ(engine_field(got(TIME_STAMP_TOKEN_encode, token.get()), "TSA:"),
              include ? "TSA: DirName:/CN=Tarnwell-tsa" : "TSA: unspecified");
  }
}

TEST_F(Signing, GenTimeIsNowUnlessSet) {
  // Gives UTC as 14 digits and a Z. The width is fixed, so comparing two such texts compares the
  // times; the digits and the terminator take 15 of the 16 characters.
  const auto now = [] {
    const std::time_t seconds = std::time(nullptr);
    tm broken{};
    gmtime_r(&seconds, &broken);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &broken);
    return std::string{text} + "Z";
  };
  const auto gen_time = [](TIME_STAMP_TOKEN* token) {
    // The length goes in as the room and comes back as the octets written. Form 2 puts the tag and
    // length first: 18 0f and then 15 characters make 17 octets, and the text starts at the third.
    int length = 64;
    char text[64];
    EXPECT_EQ(TIME_STAMP_TOKEN_get_gen_time_ex(token, text, &length, 2), 1);
    return length > 2 ? std::string(text + 2, length - 2) : std::string{};
  };

  const Owned<TIME_STAMP_TOKEN> unset = filled();
  // Taken on both sides of the signing; the bounds are inclusive because all three times may fall
  // in one second.
  const std::string before = now();
  ASSERT_EQ(sign(unset.get(), CmsFlag::none), 1);
  const std::string after = now();
  EXPECT_GE(gen_time(unset.get()), before);
  EXPECT_LE(gen_time(unset.get()), after);
  EXPECT_EQ(engine_field(got(TIME_STAMP_TOKEN_encode, unset.get()), "Serial number:"), "Serial number: 0x07");

  const Owned<TIME_STAMP_TOKEN> set = filled();
  ASSERT_EQ(TIME_STAMP_TOKEN_set_gen_time(set.get(), "20300102030405Z"), 1);
  ASSERT_EQ(sign(set.get(), CmsFlag::none), 1);
  EXPECT_EQ(engine_field(got(TIME_STAMP_TOKEN_encode, set.get()), "Time stamp:"),
            "Time stamp: Jan  2 03:04:05 2030 GMT");
}

}  // namespace
}  // namespace tarnwell
