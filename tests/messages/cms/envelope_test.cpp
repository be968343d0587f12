// Enveloping and opening with the CMS object: both ways with `openssl cms` and the GOST engine, for GOST
// recipients on every kind of curve and RSA ones under Triple-DES and AES; the GOST messages of RFC 4490 and
// those computed beside them; the key-agreement sample in Bouncy Castle; openings that must fail and leave no
// content; and the recipients that the object refuses.
#include "messages/cms/envelope.h"

#include <gtest/gtest.h>

#include <optional>

#include "frame/asn1/string.h"
#include "gost/evp/names.h"
#include "keystore/key/read.h"
#include "keystore/random/congruential.h"
#include "messages/cms/algorithms.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/builder.h"
#include "messages/pkcs7/envelope.h"
#include "messages/pkcs7/streams.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/key_records.h"
#include "support/known_answers.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

const std::string content = meshed_content();

/// RFC 4490's samples and those beside them all carry "sample text" and a line feed.
const std::string sample_content = "sample text\n";

/// One recipient: our key and CERT, and the engine's files for them.
struct Recipient {
  const PeerKind* kind = nullptr;
  PeerKey key;
  Owned<CERT> cert;
  std::string key_path;
  std::string certificate_path;

  const PKEY* pkey() const { return key.key.get(); }
  std::string engine_options() const { return " -inkey " + key_path + " -recip " + certificate_path; }
};

const PeerKind& rsa_kind = peer_kinds[5];

bool is_rsa(const PeerKind& kind) { return kind.type == 6; }

/// The text of a buffer, or nothing for none.
std::optional<std::string> text_in(const Owned<BUFFER>& buffer) {
  if (!buffer) return std::nullopt;
  return std::string{buffer->text()};
}

/// An envelopedData of `text` for the recipients, fed in pieces of odd sizes, under `cipher` (none: the
/// default that `CMS_set_type` chooses).
Owned<CMS> enveloped(const std::vector<const Recipient*>& recipients, Nid cipher,
                     CmsFlag flags = CmsFlag::none, std::string_view text = content) {
  Owned<CMS> cms{CMS_new()};
  EXPECT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_enveloped, flags), 1);
  if (cipher != Nid::undef) {
    EXPECT_EQ(CMS_set_cipher(cms.get(), cipher), 1);
  }
  for (const Recipient* recipient : recipients) {
    EXPECT_EQ(CMS_add_recipient(cms.get(), recipient->cert.get()), 1);
  }
  for (size_t done = 0; done < text.size();) {
    for (const size_t size : {1, 7, 333, 16, 1000}) {
      const std::string_view piece = text.substr(std::min(done, text.size()), size);
      EXPECT_EQ(CMS_update(cms.get(), piece.data(), static_cast<int>(piece.size())), 1);
      done += piece.size();
    }
  }
  EXPECT_EQ(CMS_final(cms.get()), 1) << ::testing::PrintToString(take_errors());
  return cms;
}

std::string der_of(CMS& cms) {
  const Owned<BUFFER> der{CMS_get(&cms, Format::der)};
  EXPECT_TRUE(der);
  return der ? std::string{der->text()} : std::string{};
}

/// A parsing object fed `message` in pieces of 97 bytes, and decoded.
Owned<CMS> parsed(std::string_view message) {
  Owned<CMS> cms{CMS_new()};
  for (size_t at = 0; at < message.size(); at += 97) {
    const std::string_view piece = message.substr(at, 97);
    EXPECT_EQ(CMS_update(cms.get(), piece.data(), static_cast<int>(piece.size())), 1);
  }
  EXPECT_NE(CMS_get_type(cms.get()), Nid::undef) << ::testing::PrintToString(take_errors());
  return cms;
}

/// The content that `CMS_decrypt` saved, or nothing when it failed (and then no content is left); the
/// entries of a failure go to `errors`.
std::optional<std::string> opened(CMS& cms, const CERT* cert, const PKEY* key, Errors* errors = nullptr) {
  const int done = CMS_decrypt(&cms, cert, key);
  const Errors pushed = take_errors();
  if (errors != nullptr) *errors = pushed;
  const Owned<BUFFER> saved{CMS_get_content(&cms)};
  if (done != 1) {
    EXPECT_FALSE(saved) << "content left after a failed opening";
    take_errors();
    return std::nullopt;
  }
  EXPECT_EQ(pushed, Errors{});
  return text_in(saved);
}

std::vector<int> reasons(const Errors& errors) {
  std::vector<int> seen;
  for (const auto& entry : errors) seen.push_back(entry[2]);
  return seen;
}

bool has_reason(const Errors& errors, int reason) {
  const std::vector<int> seen = reasons(errors);
  return std::ranges::find(seen, reason) != seen.end();
}

/// The key and certificate of a section of gost-cms.txt: the key from its private value (big-endian) on the
/// curve and digest parameter set named, the certificate from its DER.
struct SampleParty {
  Owned<PKEY> key;
  Owned<CERT> cert;
};

SampleParty sample_party(const KnownAnswer& answer, int type, int curve, int digest_set) {
  SampleParty party;
  const Owned<EVP_PKEY> record = elliptic_record(type, curve, digest_set, answer.text("private_value"));
  EXPECT_TRUE(record) << answer.where;
  party.key.reset(PKEY_split(record.get(), nullptr));
  const Bytes der = answer.bytes("certificate");
  party.cert.reset(CERT_read(der.data(), static_cast<int>(der.size())));
  EXPECT_TRUE(party.key && party.cert) << answer.where << ::testing::PrintToString(take_errors());
  ERR_clear_error();
  return party;
}

/// RFC 4357, 6.1: Gost28147-89-EncryptedKey is the 32-byte encryptedKey and then the 4-byte macKey, found in
/// the DER by their two headers.
size_t mac_key_at(const Bytes& der) {
  for (size_t at = 0; at + 2 + 32 + 2 + 4 <= der.size(); ++at) {
    if (der[at] == 0x04 && der[at + 1] == 0x20 && der[at + 34] == 0x04 && der[at + 35] == 0x04)
      return at + 36;
  }
  ADD_FAILURE() << "no Gost28147-89-EncryptedKey";
  return 0;
}

class CmsEnvelope : public ::testing::Test {
 protected:
  // Made by the first test: the library starts with each test, not before the suite.
  void SetUp() override {
    RAND_set_rand_method(RAND_crand());  // For the content key, the IV and the UKM.
    if (recipients != nullptr) return;
    directory = new ScratchDirectory;
    data_path = directory->write("data", content);
    recipients = new std::vector<Recipient>;
    int index = 0;
    for (const PeerKind& kind : peer_kinds) {
      Recipient recipient;
      recipient.kind = &kind;
      recipient.key = peer_key(kind);
      const std::string name = "r" + std::to_string(index++);
      recipient.key_path = directory->write(name + ".key", recipient.key.pem);
      recipient.certificate_path = *directory / (name + ".pem");
      output_of("openssl req -engine gost -x509 -new -key " + recipient.key_path + " -subj /CN=Tarnwell-" +
                name + " -days 2 -out " + recipient.certificate_path + " 2>/dev/null");
      const std::string pem = content_of(recipient.certificate_path);
      recipient.cert.reset(CERT_read(pem.data(), static_cast<int>(pem.size())));
      ASSERT_TRUE(recipient.cert) << kind.name;
      ERR_clear_error();
      recipients->push_back(std::move(recipient));
    }
  }

  static void TearDownTestSuite() {
    delete recipients;
    delete directory;
    recipients = nullptr;
  }

  static const Recipient& of_kind(const PeerKind& kind) {
    for (const Recipient& recipient : *recipients) {
      if (recipient.kind == &kind) return recipient;
    }
    throw std::logic_error{"no recipient of the kind"};
  }

  static std::string opened_by_engine(const Recipient& recipient, const std::string& message) {
    const std::string path = directory->write("ours.der", message);
    return output_of("openssl cms -engine gost -decrypt -binary -inform DER -in " + path +
                     recipient.engine_options() + " 2>/dev/null");
  }

  static std::string sealed_by_engine(const Recipient& recipient, const std::string& cipher) {
    return output_of("openssl cms -engine gost -encrypt -binary " + cipher + " -outform DER -in " +
                     data_path + " " + recipient.certificate_path + " 2>/dev/null");
  }

  static inline ScratchDirectory* directory = nullptr;
  static inline std::string data_path;
  static inline std::vector<Recipient>* recipients = nullptr;
};

// RFC 4490, 5.1 and RFC 4357: 1.2.643.2.2.21 with the paramSet-Z S-box 1.2.643.7.1.2.5.1.1 in its
// Gost28147-89-Parameters.
const std::string gost28147_oid = "06062a8503020215";
const std::string param_z_oid = "06092a8503070102050101";

TEST_F(CmsEnvelope, EngineOpensOursForEveryKindOfRecipient) {
  struct Case {
    const PeerKind& kind;
    Nid cipher;  ///< `Nid::undef`: the default.
  };
  std::vector<Case> cases;
  for (const PeerKind& kind : peer_kinds) {
    if (!is_rsa(kind)) cases.push_back({kind, Nid::undef});
  }
  cases.push_back({rsa_kind, Nid::des_ede3_cbc});
  cases.push_back({rsa_kind, Nid::aes_128_cbc});
  // A cipher chosen before a GOST recipient is added gives way to 413 too.
  cases.push_back({peer_kinds[1], Nid::aes_128_cbc});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string{c.kind.name} + ", cipher " + std::to_string(static_cast<int>(c.cipher)));
    const Recipient& recipient = of_kind(c.kind);
    const Owned<CMS> cms = enveloped({&recipient}, c.cipher);
    const std::string message = der_of(*cms);
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(opened_by_engine(recipient, message), content);
    if (!is_rsa(c.kind)) {
      const std::string hex = to_hex(bytes_of(message));
      EXPECT_NE(hex.find(gost28147_oid), std::string::npos);
      EXPECT_NE(hex.find(param_z_oid), std::string::npos);
      EXPECT_EQ(EVP_CIPHER_type(PKCS7_get0_enveloped(cms->message.get())->enc_data->cipher),
                Nid::gost28147_iso);
    }
    // And here, from its DER, named by the certificate and as the first recipient.
    const Owned<CMS> back = parsed(message);
    EXPECT_EQ(opened(*back, recipient.cert.get(), recipient.pkey()), content);
    EXPECT_EQ(opened(*back, nullptr, recipient.pkey()), content);
  }
}

TEST_F(CmsEnvelope, OpensTheEnginesEnvelopes) {
  std::vector<std::pair<const PeerKind*, std::string>> cases;
  for (const PeerKind& kind : peer_kinds) {
    if (!is_rsa(kind)) cases.emplace_back(&kind, "-gost89");
  }
  cases.emplace_back(&rsa_kind, "-des3");
  cases.emplace_back(&rsa_kind, "-aes128");
  // BER of indefinite lengths, the encryptedContent a constructed OCTET STRING (RFC 5652, 6.1).
  cases.emplace_back(&rsa_kind, "-aes128 -stream");
  cases.emplace_back(&peer_kinds[3], "-gost89 -stream");

  for (const auto& [kind, cipher] : cases) {
    SCOPED_TRACE(std::string{kind->name} + ", " + cipher);
    const Recipient& recipient = of_kind(*kind);
    const Owned<CMS> cms = parsed(sealed_by_engine(recipient, cipher));
    EXPECT_EQ(cms->type, Nid::pkcs7_enveloped);
    EXPECT_EQ(opened(*cms, recipient.cert.get(), recipient.pkey()), content);
    EXPECT_EQ(opened(*cms, nullptr, recipient.pkey()), content);
  }
}

TEST_F(CmsEnvelope, TheGostSamplesOpenAndAFlippedMacKeyIsAnIntegrityFailure) {
  // RFC 4491, 4.2: GOST R 34.10-2001 on CryptoPro-XchA (286) with the CryptoPro digest set (275).
  const SampleParty rfc4491 =
      sample_party(known_answers("gost-cms.txt", "rfc4491-4.2-key").at(0), 271, 286, 275);
  struct Case {
    std::string section;
    size_t record;
    const SampleParty* party;  ///< Null: the section's own first record, of the kind.
    const PeerKind* kind;
  };
  const Case cases[] = {
      {"rfc4490-9.3-key-transport", 0, &rfc4491, nullptr},
      {"rfc4490-9.2-key-agreement", 0, &rfc4491, nullptr},
      {"gost2012-256-cryptopro-a", 2, nullptr, &peer_kinds[1]},
      {"gost2012-256-paramset-a", 2, nullptr, &peer_kinds[3]},
      {"gost2012-512-paramset-a", 2, nullptr, &peer_kinds[4]},
      {"gost2012-512-paramset-c", 2, nullptr, &peer_kinds[6]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const std::vector<KnownAnswer> answers = known_answers("gost-cms.txt", c.section);
    SampleParty own;
    if (c.party == nullptr)
      own = sample_party(answers.at(0), c.kind->type, c.kind->curve, c.kind->digest_set);
    const SampleParty& party = c.party != nullptr ? *c.party : own;
    const KnownAnswer& sample = answers.at(c.record);
    EXPECT_EQ(sample.text("content"), to_hex(bytes_of(sample_content)));
    const Bytes message = sample.bytes("message");

    const Owned<CMS> cms = parsed(text_of(message));
    ASSERT_EQ(cms->type, Nid::pkcs7_enveloped);
    EXPECT_EQ(opened(*cms, party.cert.get(), party.key.get()), sample_content);
    EXPECT_EQ(opened(*cms, nullptr, party.key.get()), sample_content);

    Bytes flipped = message;
    flipped[mac_key_at(flipped) + 1] ^= 0x04;
    const Owned<CMS> altered = parsed(text_of(flipped));
    Errors errors;
    EXPECT_EQ(opened(*altered, party.cert.get(), party.key.get(), &errors), std::nullopt);
    EXPECT_TRUE(has_reason(errors, 128)) << ::testing::PrintToString(errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array<int, 3>{33, 135, 33}));
  }
}

TEST_F(CmsEnvelope, BouncyCastleOpensTheKeyAgreementSampleAndOurs) {
  const KnownAnswer key = known_answers("gost-cms.txt", "rfc4491-4.2-key").at(0);
  const KnownAnswer agreement = known_answers("gost-cms.txt", "rfc4490-9.2-key-agreement").at(0);
  const Recipient& gost2001 = of_kind(peer_kinds[0]);
  const Recipient& gost2012 = of_kind(peer_kinds[1]);
  const auto pkcs8_of_pem = [](const Recipient& recipient) { return pkcs8_of(recipient.pkey()->key.get()); };
  const std::vector<Bytes> answers = ask_bouncy_castle({
      {"Envelopes.open", "ECGOST3410", key.text("private_key_info"), agreement.text("message")},
      {"Envelopes.open", "ECGOST3410", pkcs8_of_pem(gost2001),
       to_hex(bytes_of(der_of(*enveloped({&gost2001}, Nid::undef))))},
      {"Envelopes.open", "ECGOST3410-2012", pkcs8_of_pem(gost2012),
       to_hex(bytes_of(der_of(*enveloped({&gost2012}, Nid::undef))))},
  });
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(text_of(answers[0]), sample_content);
  EXPECT_EQ(text_of(answers[1]), content);
  EXPECT_EQ(text_of(answers[2]), content);
}

TEST_F(CmsEnvelope, FailedOpeningsLeaveNoContent) {
  const Recipient& rsa = of_kind(rsa_kind);
  const Recipient& gost = of_kind(peer_kinds[1]);
  const PeerKey stranger = peer_key(peer_kinds[1]);
  const std::string rsa_message = sealed_by_engine(rsa, "-des3");
  const std::string gost_message = sealed_by_engine(gost, "-gost89");
  using Alter = void (*)(ASN1_OCTET_STRING & encrypted);
  struct Case {
    const char* what;
    const std::string& message;
    const CERT* cert;
    const PKEY* key;
    Alter alter;
    int reason;  ///< Among the entries, or 0; 32 (a stream) where the content's read fails.
  };
  const Case cases[] = {
      {"another key of the kind", gost_message, nullptr, stranger.key.get(), nullptr, 128},
      {"a certificate not of the key", gost_message, gost.cert.get(), stranger.key.get(), nullptr, 0},
      {"a certificate not of the key, RSA", rsa_message, rsa.cert.get(), gost.pkey(), nullptr, 0},
      // CBC (NIST SP 800-38A, 6.2): the bit flipped in the last but one block flips the pad byte of the last.
      {"bad padding", rsa_message, rsa.cert.get(), rsa.pkey(),
       [](ASN1_OCTET_STRING& encrypted) { encrypted.data[encrypted.length - 9] ^= 0x10; }, 32},
      {"a ciphertext cut short", rsa_message, rsa.cert.get(), rsa.pkey(),
       [](ASN1_OCTET_STRING& encrypted) { encrypted.length -= 3; }, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<CMS> cms = parsed(c.message);
    if (c.alter != nullptr) {
      // Opened first, so that the content of an earlier opening is seen to go too.
      const Recipient& right = c.key == rsa.pkey() ? rsa : gost;
      ASSERT_EQ(opened(*cms, right.cert.get(), right.pkey()), content);
      c.alter(*PKCS7_get0_enveloped(cms->message.get())->enc_data->enc_data);
    }
    Errors errors;
    EXPECT_EQ(opened(*cms, c.cert, c.key, &errors), std::nullopt);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array<int, 3>{33, 135, 33}));
    if (c.cert != nullptr && c.alter == nullptr) {
      // The pair is checked before anything is deciphered: the engine (PKCS7_dataDecode) was never asked.
      EXPECT_FALSE(std::ranges::any_of(errors, [](const auto& entry) { return entry[1] == 112; }));
      ASSERT_GE(errors.size(), 2U);
      EXPECT_EQ(errors.end()[-2], (std::array<int, 3>{33, 135, 33}));
    }
    if (c.reason != 0) {
      EXPECT_TRUE(has_reason(errors, c.reason)) << ::testing::PrintToString(errors);
    }
  }

  // No encryptedContent: nothing to open, which is no empty content.
  const Owned<CMS> cms = parsed(rsa_message);
  PKCS7_ENC_CONTENT& encrypted = *PKCS7_get0_enveloped(cms->message.get())->enc_data;
  ::ASN1_OCTET_STRING_free(std::exchange(encrypted.enc_data, nullptr));
  Errors errors;
  EXPECT_EQ(opened(*cms, rsa.cert.get(), rsa.pkey(), &errors), std::nullopt);
  EXPECT_EQ(errors, (Errors{{33, 112, 103}, {33, 135, 33}}));
}

TEST_F(CmsEnvelope, OpeningRefusesWhatIsNoEnvelope) {
  const Recipient& rsa = of_kind(rsa_kind);
  Owned<CMS> encrypted{CMS_new()};
  ASSERT_EQ(CMS_set_type(encrypted.get(), Nid::pkcs7_encrypted, CmsFlag::none), 1);
  const uint8_t key[32] = {1, 2, 3};
  ASSERT_EQ(CMS_encrypted_set_key(encrypted.get(), key, sizeof key), 1);
  ASSERT_EQ(CMS_update(encrypted.get(), content.data(), static_cast<int>(content.size())), 1);
  ASSERT_EQ(CMS_final(encrypted.get()), 1);
  const Owned<CMS> cms = parsed(der_of(*encrypted));
  ASSERT_EQ(cms->type, Nid::pkcs7_encrypted);

  const Errors refused{{33, 135, 33}, {33, 135, 33}};
  const Errors missing{{33, 135, 12}, {33, 135, 33}};
  EXPECT_EQ(CMS_decrypt(cms.get(), nullptr, rsa.pkey()), 0);
  EXPECT_EQ(take_errors(), refused);
  EXPECT_EQ(CMS_decrypt(cms.get(), nullptr, nullptr), 0);
  EXPECT_EQ(take_errors(), missing);
  // A message being built is no message to open.
  EXPECT_EQ(CMS_decrypt(encrypted.get(), nullptr, rsa.pkey()), 0);
  EXPECT_EQ(take_errors(), missing);
  EXPECT_EQ(CMS_decrypt(nullptr, nullptr, rsa.pkey()), 0);
  EXPECT_EQ(take_errors(), missing);

  // compressedData (RFC 3274, 1.1) of "sample text\n" under zlib: not supported.
  const Bytes compressed = from_hex(
      "3048060b2a864886f70d0109100109a0393037020100300d060b2a864886f70d0109100308302306092a864886f70d010701"
      "a0160414789c2b4ecc2dc849552849ad28e102001ee20472");
  const Owned<CMS> unsupported{CMS_new()};
  ASSERT_EQ(CMS_update(unsupported.get(), compressed.data(), static_cast<int>(compressed.size())), 1);
  EXPECT_EQ(CMS_uncompress(unsupported.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 147, 104}, {33, 147, 33}}));
  EXPECT_EQ(CMS_uncompress(cms.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 147, 33}, {33, 147, 33}}));
}

/// A CERT of a bare certificate for the key: enough for a recipient, which names it by issuer and serial.
Owned<CERT> bare_cert(EVP_PKEY* key) {
  auto cert = std::make_unique<CERT>();
  cert->certificate = Shared<X509>{X509_new()};
  EXPECT_EQ(X509_set_pubkey(cert->certificate.get(), key), 1);
  const Owned<ASN1_INTEGER> serial{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(serial.get(), 7);
  EXPECT_EQ(X509_set_serialNumber(cert->certificate.get(), serial.get()), 1);
  return Owned<CERT>{cert.release()};
}

TEST_F(CmsEnvelope, RecipientsTheObjectRefuses) {
  const Owned<EVP_PKEY> dsa = sample_record(116);
  const Owned<EVP_PKEY> ecr3410 = sample_record(181);
  const Owned<EVP_PKEY> rsa = sample_record(6);
  const Owned<EVP_PKEY> gost94 = sample_record(272);
  const Owned<CERT> dsa_cert = bare_cert(dsa.get());
  const Owned<CERT> ecr3410_cert = bare_cert(ecr3410.get());
  const Owned<CERT> rsa_cert = bare_cert(rsa.get());
  const Owned<CERT> gost94_cert = bare_cert(gost94.get());
  const CmsFlag pseudo_ukm = CmsFlag::pseudo_recipients | CmsFlag::recipient_ukm;
  const struct {
    const char* what;
    CmsFlag flags;
    const CERT* cert;
    Errors errors;  ///< None: the recipient is added.
    RecipientVariant variant;
  } cases[] = {
      // The pseudo form carries no ukm, with which the agreement derived its key.
      {"DSA, pseudo with ukm", pseudo_ukm, dsa_cert.get(), {{33, 138, 12}}, {}},
      {"ECR3410, pseudo with ukm", pseudo_ukm, ecr3410_cert.get(), {{33, 138, 12}}, {}},
      {"DSA, pseudo", CmsFlag::pseudo_recipients, dsa_cert.get(), {}, RecipientVariant::pseudo},
      {"RSA, pseudo with ukm", pseudo_ukm, rsa_cert.get(), {}, RecipientVariant::pseudo},
      {"DSA, legacy wins",
       pseudo_ukm | CmsFlag::legacy_recipients,
       dsa_cert.get(),
       {},
       RecipientVariant::legacy},
      {"RSA, current", CmsFlag::none, rsa_cert.get(), {}, RecipientVariant::current},
      {"GOST R 34.10-94", CmsFlag::none, gost94_cert.get(), {{33, 117, 16}, {33, 138, 33}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<CMS> cms{CMS_new()};
    ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_enveloped, c.flags), 1);
    EXPECT_EQ(CMS_add_recipient(cms.get(), c.cert), c.errors.empty() ? 1 : 0);
    EXPECT_EQ(take_errors(), c.errors);
    const Stack<PKCS7_RECIP_INFO>* infos = PKCS7_get0_enveloped(cms->message.get())->recipientinfo;
    ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(infos), c.errors.empty() ? 1 : 0);
    if (c.errors.empty()) {
      EXPECT_EQ(sk_PKCS7_RECIP_INFO_value(infos, 0)->variant, c.variant);
    }
  }

  // Once content is fed the content key is encrypted for the recipients there are: no more can join.
  const Recipient& recipient = of_kind(rsa_kind);
  Owned<CMS> cms{CMS_new()};
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_enveloped, CmsFlag::none), 1);
  ASSERT_EQ(CMS_set_cipher(cms.get(), Nid::aes_128_cbc), 1);
  ASSERT_EQ(CMS_add_recipient(cms.get(), recipient.cert.get()), 1);
  ASSERT_EQ(CMS_update(cms.get(), content.data(), 10), 1);
  EXPECT_EQ(CMS_add_recipient(cms.get(), rsa_cert.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 138, 12}}));
  ASSERT_EQ(CMS_update(cms.get(), content.data() + 10, static_cast<int>(content.size()) - 10), 1);
  ASSERT_EQ(CMS_final(cms.get()), 1);
  EXPECT_EQ(CMS_add_recipient(cms.get(), rsa_cert.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 138, 12}}));
  EXPECT_EQ(opened_by_engine(recipient, der_of(*cms)), content);

  // Nor into a message that was parsed, whose content key nobody here knows.
  const Owned<CMS> back = parsed(der_of(*cms));
  EXPECT_EQ(CMS_add_recipient(back.get(), rsa_cert.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 138, 12}}));
}

/// No peer writes signedAndEnvelopedData (RFC 2315, 11): the engine's is opened and its signer verified.
TEST_F(CmsEnvelope, SignedAndEnvelopedDataOpensAndVerifies) {
  const Recipient& signer = of_kind(peer_kinds[1]);
  const Recipient& recipient = of_kind(rsa_kind);
  Owned<PKCS7> record{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(record.get(), Nid::pkcs7_signed_and_enveloped), 1);
  ASSERT_EQ(PKCS7_set_cipher(record.get(), EVP_get_cipherbyname("DES-EDE3-CBC")), 1);
  ASSERT_NE(PKCS7_add_signature(record.get(), signer.cert->certificate.get(), signer.pkey()->key.get(),
                                EVP_get_digestbynid(Nid::gost3411_2012_256)),
            nullptr)
      << ::testing::PrintToString(take_errors());
  ASSERT_EQ(PKCS7_add_certificate(record.get(), signer.cert->certificate.get()), 1);
  ASSERT_NE(PKCS7_add_recipient_ex(record.get(), recipient.cert->certificate.get(), 0), nullptr);
  {
    const std::unique_ptr<Stream> chain = PKCS7_dataInit(record.get(), nullptr);
    ASSERT_TRUE(chain) << ::testing::PrintToString(take_errors());
    ASSERT_TRUE(chain->write(bytes_of(content)));
    ASSERT_EQ(PKCS7_dataFinal(record.get(), chain.get()), 1) << ::testing::PrintToString(take_errors());
  }
  Bytes der(std::max(i2d_PKCS7(record.get(), nullptr), 0));
  uint8_t* out = der.data();
  ASSERT_EQ(i2d_PKCS7(record.get(), &out), std::ssize(der));

  const Owned<CMS> cms = parsed(text_of(der));
  const Owned<X509_STORE> store{CMS_create_store(cms.get())};
  ASSERT_EQ(cms->type, Nid::pkcs7_signed_and_enveloped);
  ASSERT_EQ(
      CMS_decrypt_and_verify(cms.get(), recipient.cert.get(), recipient.pkey(), store.get(), 0, nullptr), 1)
      << ::testing::PrintToString(take_errors());
  EXPECT_EQ(text_in(Owned<BUFFER>{CMS_get_content(cms.get())}), content);
  ASSERT_EQ(sk_CMS_SIGNATURE_num(cms->signatures.get()), 1);
  EXPECT_EQ(sk_CMS_SIGNATURE_value(cms->signatures.get(), 0)->signature_status, 1);
  EXPECT_EQ(cms->store.get(), store.get());

  // Not an envelopedData's opening, and not without its store or with a stranger's key.
  const Owned<CMS> again = parsed(text_of(der));
  EXPECT_EQ(CMS_decrypt(again.get(), recipient.cert.get(), recipient.pkey()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 135, 33}, {33, 135, 33}}));
  EXPECT_EQ(CMS_decrypt_and_verify(again.get(), recipient.cert.get(), recipient.pkey(), nullptr, 0, nullptr),
            0);
  EXPECT_EQ(take_errors(), (Errors{{33, 143, 12}, {33, 143, 33}}));
  EXPECT_EQ(CMS_decrypt_and_verify(again.get(), nullptr, signer.pkey(), store.get(), 0, nullptr), 0);
  EXPECT_EQ(take_errors().back(), (std::array<int, 3>{33, 143, 33}));
  EXPECT_FALSE(Owned<BUFFER>{CMS_get_content(again.get())});
  take_errors();
}

}  // namespace
}  // namespace tarnwell
