// Signing both ways with Bouncy Castle and GnuTLS's certtool: our signedData verified by each, attached,
// detached, in DER and with signingCertificateV2, and certtool's messages verified here. certtool takes
// GOST R 34.10-2012 keys only on the curves of cofactor 1 that it knows: CryptoPro A and TC26 512 A.
#include <gtest/gtest.h>

#include <memory>

#include "messages/cms/cms.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/builder.h"
#include "pki/verify/verification.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peer_keys.h"
#include "support/signing_parties.h"

namespace tarnwell {
namespace {

/// Our flags as each case signs, and whether the message leaves its content out.
struct Form {
  CmsFlag flags;
  bool detached;
};

const Form forms[] = {
    {CmsFlag::none, false},
    {CmsFlag::detached, true},
    {CmsFlag::detached | CmsFlag::detached_der, true},
    {CmsFlag::signing_certificate, false},
    {CmsFlag::signing_time | CmsFlag::signing_certificate | CmsFlag::detached, true},
};

class PeerSigning : public ::testing::Test {
 protected:
  void SetUp() override {
    if (parties) return;
    parties.reset(new SigningParties(content, {{"2001", 0}, {"2012-256", 1}, {"2012-512", 4}, {"rsa", 5}}));
    other_path = parties->directory.write("other", content + "!");
  }
  static void TearDownTestSuite() { parties.reset(); }

  /// A signedData of the content by the party, fed in two pieces.
  static std::string signed_here(const SigningParty& signer, CmsFlag flags) {
    const ScriptedRandom generator = ample_random();
    const Owned<CMS> cms = signing_as(signer, flags);
    EXPECT_EQ(CMS_update(cms.get(), content.data(), 9), 1);
    EXPECT_EQ(CMS_update(cms.get(), content.data() + 9, std::ssize(content) - 9), 1);
    EXPECT_EQ(CMS_final(cms.get()), 1);
    const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
    EXPECT_TRUE(der);
    return der ? std::string{der->text()} : std::string{};
  }

  /// The content with one byte changed.
  static std::string altered(std::string text) {
    text[3] = static_cast<char>(text[3] ^ 0x01);
    return text;
  }

  /// The message with that byte changed in its embedded content.
  static std::string with_content_altered(std::string message) {
    const size_t at = message.find(content);
    EXPECT_NE(at, std::string::npos);
    return message.replace(at, content.size(), altered(content));
  }

  /// Both statuses of each signer after `CMS_verify` against a store that trusts only the party, and the
  /// content the message carries.
  static std::pair<std::vector<std::pair<int, int>>, std::string> verified_here(const std::string& message,
                                                                                const SigningParty& signer,
                                                                                bool detached) {
    const Owned<CMS> cms{CMS_new()};
    EXPECT_EQ(CMS_update(cms.get(), message.data(), std::ssize(message)), 1);
    EXPECT_EQ(CMS_get_type(cms.get()), Nid::pkcs7_signed);
    if (detached) {
      EXPECT_EQ(CMS_update_detached(cms.get(), content.data(), std::ssize(content)), 1);
    }
    const TwoListStore store;
    store.trust(*signer.cert);
    EXPECT_EQ(CMS_verify(cms.get(), store.store.get(), no_crl_self_signed, nullptr), 1);
    EXPECT_EQ(take_errors(), Errors{});
    std::vector<std::pair<int, int>> statuses;
    for (const CMS_SIGNATURE* signature : cms->signatures ? *cms->signatures : Stack<CMS_SIGNATURE>{}) {
      statuses.emplace_back(signature->certificate_status, signature->signature_status);
    }
    const Owned<BUFFER> carried{CMS_get_content(cms.get())};
    return {statuses, carried ? std::string{carried->text()} : std::string{}};
  }

  /// Whether `certtool --p7-verify` accepts the message by the party; for a detached one, with `data`.
  static bool certtool_verifies(const std::string& message, const SigningParty& signer, bool detached,
                                const std::string& data) {
    try {
      const std::string shown =
          ask_certtool("--p7-verify --p7-show-data --inder --load-certificate " + signer.certificate_path +
                           (detached ? " --load-data " + data : "") + " 2>/dev/null",
                       bytes_of(message));
      EXPECT_EQ(shown, content);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  static inline const std::string content = "Signed here and checked by another implementation.\n";
  static inline std::string other_path;
  static inline std::unique_ptr<const SigningParties> parties;
};

/// The answer of `Cms.verify` for one signer: its verdict, its ESS binding, the content that it hashed.
std::string report(bool verified, bool bound, const std::string& hashed) {
  std::string said = verified ? "verified\n" : "not verified\n";
  said += bound ? "ESS bound\n" : "no ESS\n";
  return said += hashed;
}

TEST_F(PeerSigning, BouncyCastleVerifiesOurMessages) {
  struct Case {
    std::string what;
    std::string expected;
  };
  std::vector<Question> questions;
  std::vector<Case> cases;
  for (const SigningParty& signer : *parties) {
    for (const Form& form : forms) {
      const std::string message = signed_here(signer, form.flags);
      const std::string what =
          signer.name + " flags " + std::to_string(static_cast<uint32_t>(form.flags)) + " ";
      const bool bound = has(form.flags, CmsFlag::signing_certificate);
      questions.push_back({"Cms.verify", to_hex(bytes_of(message)),
                           form.detached ? to_hex(bytes_of(content)) : "", signer.der});
      cases.push_back({what + "as signed", report(true, bound, content)});
      // The peer's own check of the content, not just of the signature's form.
      if (form.detached) {
        questions.push_back(
            {"Cms.verify", to_hex(bytes_of(message)), to_hex(bytes_of(content + "!")), signer.der});
        cases.push_back({what + "other content", report(false, bound, content + "!")});
      } else {
        questions.push_back({"Cms.verify", to_hex(bytes_of(with_content_altered(message))), "", signer.der});
        cases.push_back({what + "content altered", report(false, bound, altered(content))});
      }
    }
  }
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t index = 0; index < cases.size(); ++index) {
    EXPECT_EQ(std::string{text_of(answers[index])}, cases[index].expected) << cases[index].what;
  }
}

TEST_F(PeerSigning, CerttoolVerifiesOurMessages) {
  for (const char* name : {"2012-256", "2012-512"}) {
    const SigningParty& signer = parties->at(name);
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string{name} + " flags " + std::to_string(static_cast<uint32_t>(form.flags)));
      const std::string message = signed_here(signer, form.flags);
      EXPECT_TRUE(certtool_verifies(message, signer, form.detached, parties->data_path));
      EXPECT_FALSE(form.detached ? certtool_verifies(message, signer, true, other_path)
                                 : certtool_verifies(with_content_altered(message), signer, false, {}));
    }
  }
}

TEST_F(PeerSigning, MessagesOfCerttoolVerify) {
  struct Case {
    std::string options;
    bool detached;
  };
  const Case cases[] = {
      {"--p7-sign --p7-include-cert", false},
      {"--p7-detached-sign --p7-include-cert", true},
      // Without the certificate, which the store gives.
      {"--p7-sign --p7-time", false},
      {"--p7-detached-sign --p7-time --p7-include-cert", true},
  };
  const std::vector<std::pair<int, int>> good{{1, 1}};
  for (const char* name : {"2012-256", "2012-512"}) {
    const SigningParty& signer = parties->at(name);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string{name} + " " + c.options);
      const std::string message =
          ask_certtool(c.options + " --outder --load-privkey " + signer.key_path + " --load-certificate " +
                           signer.certificate_path + " 2>/dev/null",
                       bytes_of(content));
      const auto [statuses, carried] = verified_here(message, signer, c.detached);
      EXPECT_EQ(statuses, good);
      EXPECT_EQ(carried, content);
      if (c.detached) continue;
      const std::vector<std::pair<int, int>> forged =
          verified_here(with_content_altered(message), signer, false).first;
      ASSERT_EQ(forged.size(), 1u);
      EXPECT_EQ(forged[0].second, 0);
    }
  }
}

}  // namespace
}  // namespace tarnwell
