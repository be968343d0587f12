// Verification of signedData: the published and engine-made GOST samples, messages signed here with one fault
// each (ESS binding, failing path, key-id signer, flags), nested countersignatures, and the certificates of a
// message as a second store for path building.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "frame/asn1/values.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/builder.h"
#include "pki/verify/verification.h"
#include "support/codecs.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/peer_keys.h"
#include "support/signing_parties.h"

namespace tarnwell {
namespace {

// Tests of `CMS_verify` that turn each signer's record into a comparable value and check it
// against an expected one. A message comes from the known-answer file, the openssl engine, Bouncy
// Castle or the signing code itself; `parsed` feeds it to a new object, `verified` runs the
// verification against a store, and `outcome_of` reduces each record to two statuses and its error
// codes. Parsing must come first, then flags, then verification, as the records exist only
// afterwards. The fixture's tests share one set of keys and certificates, built before the first
// of them and dropped after the last.
std::string text(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

/// A parsing object fed the whole message and, for a detached one, its content.
Owned<CMS> parsed(ByteView message, ByteView detached = {}) {
  Owned<CMS> cms{CMS_new()};
  EXPECT_EQ(CMS_update(cms.get(), message.data(), std::ssize(message)), 1);
  EXPECT_EQ(CMS_get_type(cms.get()), Nid::pkcs7_signed);
  // An empty view stands for a message that holds its own content, so a detached message over zero
  // bytes cannot be expressed here. The checks are EXPECT because gtest's ASSERT needs a function
  // returning void; after a failure the object is still returned.
  if (!detached.empty()) {
    EXPECT_EQ(CMS_update_detached(cms.get(), detached.data(), std::ssize(detached)), 1);
  }
  return cms;
}

/// What a signer's record says: both statuses and the codes of its errors.
struct Outcome {
  // In the outcomes expected below, both statuses use 1 for good, 0 for failed and -1 for not
  // decided. A caller must therefore test for 1, as -1 is also true in a condition.
  int certificate_status;
  int signature_status;
  // In the order they were recorded, with repeats kept: {5} and {5, 5} are different outcomes.
  // Errors that the mask made ignored are listed too.
  std::vector<int> codes;
  bool operator==(const Outcome&) const = default;
};

// Lets gtest print a readable value when a comparison fails: a failing path with a good signature
// reads {0, 1, [6 ]}.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "{" << outcome.certificate_status << ", " << outcome.signature_status << ", [";
  for (const int code : outcome.codes) out << code << " ";
  return out << "]}";
}

Outcome outcome_of(const CMS_SIGNATURE& signature) {
  Outcome outcome{signature.certificate_status, signature.signature_status, {}};
  // A null error stack counts as an empty one. The range-based for keeps the temporary stack alive
  // until the loop ends.
  for (const X509_VERIFY_ERROR* error : signature.errors ? *signature.errors : Stack<X509_VERIFY_ERROR>{}) {
    outcome.codes.push_back(error->code);
    // Each recorded error must carry the standard text of its code, so every test that goes
    // through here checks the texts as well.
    EXPECT_EQ(text(error->text->bytes()), CMS_verify_error_string(error->code));
  }
  return outcome;
}

/// The outcome of each signer after `CMS_verify`, which must succeed.
std::vector<Outcome> verified(CMS& cms, X509_STORE* store, const tm* check_time = nullptr,
                              int mask = no_crl_self_signed) {
  // The return value says that the signers could be examined, not that they are good: it is 1 for
  // forged messages too. The verdict lies only in the records.
  EXPECT_EQ(CMS_verify(&cms, store, mask, check_time), 1);
  // A bad signature or a failing path must leave the error queue empty. Tests that provoke errors
  // beforehand have to drain it first, or this check fails.
  EXPECT_EQ(take_errors(), Errors{});
  std::vector<Outcome> outcomes;
  // Without a signature stack the result is an empty vector, which cannot equal the one-element
  // vectors the tests expect, so a message with no signer never passes for a good one.
  for (const CMS_SIGNATURE* signature : cms.signatures ? *cms.signatures : Stack<CMS_SIGNATURE>{}) {
    outcomes.push_back(outcome_of(*signature));
  }
  return outcomes;
}

// The empty code list is part of the comparison: a signer with both statuses at 1 but with an
// ignored error is not equal to this.
const Outcome good{1, 1, {}};

// RFC 4490, 9.1 and the engine's messages for 2012 keys: none carries its certificate, which the store gives.
TEST(CmsVerify, SamplesVerifyAndAFlippedBitFails) {
  // The check time is fixed for each sample, so the validity of its certificate does not depend on
  // the day the test runs.
  struct Sample {
    const char* key_section;
    const char* message_section;
    tm check_time;
  };
  const Sample samples[] = {
      {"rfc4491-4.2-key", "rfc4490-9.1-signed", utc(2010, 1, 1)},
      {"gost2012-256-cryptopro-a", "gost2012-256-cryptopro-a", utc(2027, 6, 1)},
      {"gost2012-256-paramset-a", "gost2012-256-paramset-a", utc(2027, 6, 1)},
      {"gost2012-512-paramset-a", "gost2012-512-paramset-a", utc(2027, 6, 1)},
      {"gost2012-512-paramset-c", "gost2012-512-paramset-c", utc(2027, 6, 1)},
  };
  // The complete DER element of the signedData object identifier: tag 06, length 09 and nine bytes
  // of value, eleven in all.
  const Bytes signed_type = from_hex("06092a864886f70d010702");
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.message_section);
    const TwoListStore store;
    store.trust(*cert_of(known_answers("gost-cms.txt", sample.key_section)[0].bytes("certificate")));
    // Counts the signedData messages in the section. Without the check for exactly one at the end,
    // a section where no message matched would pass with nothing verified.
    int found = 0;
    for (const KnownAnswer& answer : known_answers("gost-cms.txt", sample.message_section)) {
      if (!answer.has("message")) continue;
      const Bytes message = answer.bytes("message");
      // The identifier starts at offset 4 when the outer SEQUENCE header is 30 82 and two length
      // bytes, that is for a body of 256 to 65535 bytes. A message with a shorter or longer header
      // is passed over, as is one of another content type.
      if (!std::ranges::equal(ByteView{message}.subspan(4, signed_type.size()), signed_type)) continue;
      ++found;
      SCOPED_TRACE(answer.where);
      const Owned<CMS> cms = parsed(message);
      EXPECT_EQ(verified(*cms, store.store.get(), &sample.check_time), std::vector{good});
      const Owned<BUFFER> content{CMS_get_content(cms.get())};
      EXPECT_EQ(to_hex(content->bytes()), answer.text("content"));

      // The content's last byte, and the signature value's, which ends the message.
      const Bytes sample_content = answer.bytes("content");
      // The first occurrence of the content in the encoded message, as an offset. The flip below
      // adds 11, which is the last byte of a content of 12 bytes; a sample with a shorter content
      // would need a smaller number.
      const size_t content_at =
          std::search(message.begin(), message.end(), sample_content.begin(), sample_content.end()) -
          message.begin();
      for (const size_t at : {content_at + 11, message.size() - 1}) {
        Bytes flipped = message;
        // One bit of a value changes, no tag or length, so the forged message still parses and the
        // failure has to come from the signature check.
        flipped[at] ^= 0x01;
        const Owned<CMS> forged = parsed(flipped);
        const std::vector<Outcome> outcomes = verified(*forged, store.store.get(), &sample.check_time);
        // Stops before the indexing below if no record was made. Only the signature status is
        // compared, which leaves the certificate status and the codes of a forged message open.
        ASSERT_EQ(outcomes.size(), 1u) << at;
        EXPECT_EQ(outcomes[0].signature_status, 0) << at;
      }
    }
    EXPECT_EQ(found, 1);
  }
}

TEST(CmsVerify, ErrorTexts) {
  // 7 is the first code past the named ones and -1 lies below them; both get a text with their
  // number in it.
  const std::pair<long, const char*> texts[] = {
      {0, "ok"},
      {1, "signature failure"},
      {2, "out of memory"},
      {3, "internal error"},
      {4, "missing signing certificate"},
      {5, "invalid signing certificate"},
      {6, "certificate signature failure"},
      {7, "error number 7"},
      {-1, "error number -1"},
  };
  for (const auto& [code, expected] : texts) EXPECT_STREQ(CMS_verify_error_string(code), expected) << code;
}

TEST(CmsVerify, AnErrorIsIgnoredByItsBitOfTheMask) {
  struct Case {
    int code;
    int mask;
    int ignored;
  };
  // The bit is the code modulo 32: 37 leaves 5, so bit 5 covers it as it covers 5 itself, while
  // bit 6 does not. Code 0 is not ignored even with all bits set.
  const Case cases[] = {{5, 1 << 5, 1}, {5, 1 << 6, 0}, {37, 1 << 5, 1}, {0, -1, 0}};
  for (const Case& c : cases) {
    const Owned<CMS_SIGNATURE> signature{CMS_SIGNATURE_new()};
    // Starts at good so that the effect shows: an error that is not ignored pulls the status down
    // to 0, an ignored one leaves it at 1. Both are recorded in the stack.
    signature->signature_status = 1;
    EXPECT_EQ(CMS_SIGNATURE_add_verify_error(signature.get(), c.code, c.mask), 1);
    ASSERT_EQ(sk_X509_VERIFY_ERROR_num(signature->errors.get()), 1);
    EXPECT_EQ(sk_X509_VERIFY_ERROR_value(signature->errors.get(), 0)->ignored, c.ignored) << c.code;
    EXPECT_EQ(signature->signature_status, c.ignored == 1 ? 1 : 0) << c.code;
  }
}

TEST(CmsVerify, RefusesWhatIsNoParsedSignedData) {
  const TwoListStore store;
  EXPECT_EQ(CMS_verify(nullptr, store.store.get(), 0, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 134, 12}, {33, 134, 33}}));

  // The type is signedData here as well, but the object is set up for making a message and has
  // parsed none, so it is refused with the same codes as a null pointer.
  const Owned<CMS> building{CMS_new()};
  ASSERT_EQ(CMS_set_type(building.get(), Nid::pkcs7_signed, CmsFlag::none), 1);
  EXPECT_EQ(CMS_verify(building.get(), store.store.get(), 0, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 134, 12}, {33, 134, 33}}));

  const Bytes message = known_answers("gost-cms.txt", "rfc4490-9.1-signed")[0].bytes("message");
  const Owned<CMS> cms = parsed(message);
  EXPECT_EQ(CMS_verify(cms.get(), nullptr, 0, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 134, 12}, {33, 134, 33}}));

  const Bytes enveloped = known_answers("gost-cms.txt", "rfc4490-9.3-key-transport")[0].bytes("message");
  const Owned<CMS> other{CMS_new()};
  CMS_update(other.get(), enveloped.data(), std::ssize(enveloped));
  EXPECT_EQ(CMS_verify(other.get(), store.store.get(), 0, nullptr), 0);
  // A parsed message of another type is told apart from the three refusals above by the first
  // entry, which ends in 33 instead of 12.
  EXPECT_EQ(take_errors(), (Errors{{33, 134, 33}, {33, 134, 33}}));
}

/// Signers made here and by the engine: one self-signed certificate a key kind.
class CmsVerifyPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but the keys and certificates are made only while the pointer
    // is null. Later tests get the same parties, so no test may rely on their being fresh.
    if (!parties) {
      parties.reset(new SigningParties(
          content, {{"2001", 0}, {"2012-256", 1}, {"2012-512", 4}, {"rsa", 5}, {"counter", 1}}));
    }
  }
  // Leaves the pointer null, so that a repeated run of the suite builds the parties anew.
  static void TearDownTestSuite() { parties.reset(); }

  static Bytes engine_signs(const SigningParty& signer, const std::string& options) {
    // `-binary` keeps openssl from turning the content's line feed into CR LF before hashing,
    // which would break the comparison with `content`. Without `-nodetach` among the options the
    // content is left out of the message. openssl puts the signer's certificate into the message
    // by default, and several tests rely on that.
    const std::string message = output_of("openssl cms -engine gost -sign -binary -outform DER -in " +
                                          parties->data_path + " -signer " + signer.certificate_path +
                                          " -inkey " + signer.key_path + " " + options + " 2>/dev/null");
    return Bytes{message.begin(), message.end()};
  }

  /// Whether the engine verifies the message against the party's certificate as its trust anchor.
  static bool engine_verifies(ByteView message, const SigningParty& anchor) {
    // Each call writes the same file name in the shared directory, so the file holds only the
    // message of the latest call.
    const std::string path = parties->directory.write("message.der", text(message));
    // An exception from the command counts as a refusal. Success also needs the output to equal
    // the content, so a message that verifies over other data gives false.
    try {
      return output_of("openssl cms -engine gost -verify -binary -inform DER -in " + path + " -CAfile " +
                       anchor.certificate_path + " 2>/dev/null") == content;
    } catch (const std::exception&) {
      return false;
    }
  }

  /// A signedData of the content signed here by the party; `prepare` may change the signer before it signs.
  template <class Prepare>
  static Bytes signed_here(const SigningParty& signer, CmsFlag flags, Prepare prepare) {
    const ScriptedRandom generator = ample_random();
    const Owned<CMS> cms = signing_as(signer, flags);
    // This has to come before `CMS_final`: the signature covers the signed attributes, so one
    // added after it would not be covered.
    prepare(*CMS_get_signer_info(cms.get(), 0));
    EXPECT_EQ(CMS_update(cms.get(), content.data(), std::ssize(content)), 1);
    EXPECT_EQ(CMS_final(cms.get()), 1);
    const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
    // The bytes are copied out because the buffer is freed on return.
    return Bytes{der->bytes().begin(), der->bytes().end()};
  }

  static inline const std::string content = "Signed data that the verifier must give back unchanged.\n";
  static inline std::unique_ptr<const SigningParties> parties;
};

TEST_F(CmsVerifyPeers, MessagesOfTheEngineVerify) {
  struct Case {
    const char* party;
    std::string options;
    bool detached;
  };
  std::vector<Case> cases;
  // Four forms for each of four key kinds, and one detached form with `-cades` after the loop: 17
  // messages. The `detached` field must agree with the options, since it decides whether the
  // content is supplied separately.
  for (const char* name : {"2001", "2012-256", "2012-512", "rsa"}) {
    const std::string md = " -md " + parties->at(name).digest;
    cases.push_back({name, "-nodetach" + md, false});
    cases.push_back({name, md, true});
    // `-stream` makes openssl write indefinite lengths, so this form is BER and not DER.
    cases.push_back({name, "-nodetach -stream" + md, false});
    // signingCertificateV2 of the message's own digest, Streebog written in its standard byte order; for
    // SHA-256 the engine leaves hashAlgorithm out, as DER requires of its DEFAULT (RFC 5035).
    cases.push_back({name, "-nodetach -cades" + md, false});
  }
  cases.push_back({"2012-256", "-cades -md md_gost12_256", true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string{c.party} + " " + c.options);
    const std::unique_ptr<TwoListStore> store = parties->trusting({c.party});
    const Bytes message = engine_signs(parties->at(c.party), c.options);
    const Owned<CMS> cms = parsed(message, c.detached ? bytes_of(content) : ByteView{});
    EXPECT_EQ(verified(*cms, store->store.get()), std::vector{good});
    // The content comes back for detached messages too, where it was supplied separately.
    const Owned<BUFFER> got{CMS_get_content(cms.get())};
    EXPECT_EQ(text(got->bytes()), content);
    const CMS_SIGNATURE& signature = *sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    // The record names the certificate that was used. The serial number ties it to the party that
    // signed.
    ASSERT_NE(signature.certificate, nullptr);
    EXPECT_EQ(BUFFER_cmp(signature.certificate->serial.get(), parties->at(c.party).cert->serial.get()), 0);
  }
}

TEST_F(CmsVerifyPeers, KeyIdSignerStaysUnexamined) {
  const std::unique_ptr<TwoListStore> store = parties->trusting({"2012-256"});
  const Owned<CMS> cms = parsed(engine_signs(parties->at("2012-256"), "-nodetach -keyid -md md_gost12_256"));
  // The store trusts this very certificate, yet a signer named by its key identifier is not
  // matched to it. Both statuses stay at -1 with no error recorded, and `CMS_verify` still returns
  // 1, so a caller sees the gap only in the statuses.
  EXPECT_EQ(verified(*cms, store->store.get()), (std::vector<Outcome>{{-1, -1, {}}}));
  const CMS_SIGNATURE& signature = *sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
  EXPECT_NE(signature.key_id, nullptr);
  EXPECT_EQ(signature.certificate, nullptr);
}

TEST_F(CmsVerifyPeers, WhereTheSignerCertificateIsLookedFor) {
  const Bytes message = engine_signs(parties->at("2001"), "-nodetach -md md_gost94");
  struct Case {
    const char* what;
    CmsFlag flags;
    bool in_store;
    Outcome expected;
  };
  // A certificate found in the message checks the signature but does not vouch for itself: the
  // signature is good, the path fails with 6. A certificate found nowhere leaves both statuses at
  // -1 and records no error.
  const Case cases[] = {
      {"in the message", CmsFlag::none, false, {0, 1, {6}}},
      {"not in the message with 0x8, nor in the store",
       CmsFlag::no_message_certificates,
       false,
       {-1, -1, {}}},
      {"in the store with 0x8", CmsFlag::no_message_certificates, true, good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A store that trusts nothing: the certificate in the message is a self-signed one, not an anchor.
    const std::unique_ptr<TwoListStore> store =
        c.in_store ? parties->trusting({"2001"}) : parties->trusting({});
    const Owned<CMS> cms = parsed(message);
    // Set between parsing and verifying, as the flag steers where `CMS_verify` looks for the
    // signer's certificate.
    EXPECT_EQ(CMS_set_flags(cms.get(), c.flags), 1);
    EXPECT_EQ(verified(*cms, store->store.get()), std::vector{c.expected});
  }
}

TEST_F(CmsVerifyPeers, FailingPathKeepsTheSignatureStatus) {
  const std::unique_ptr<TwoListStore> store = parties->trusting({});
  struct Case {
    const char* what;
    int flip_from_end;
    int signature_status;
  };
  // The number is the distance from the end of the byte to damage: 1 means the last byte, 0 means
  // that the message stays as it is.
  for (const Case& c : {Case{"good signature", 0, 1}, Case{"bad signature", 1, 0}}) {
    SCOPED_TRACE(c.what);
    Bytes message = engine_signs(parties->at("2012-512"), "-nodetach -md md_gost12_512");
    if (c.flip_from_end != 0) message[message.size() - c.flip_from_end] ^= 0x80;
    const Owned<CMS> cms = parsed(message);
    // The two verdicts are independent. The failing path gives 0 and code 6 in both cases, and the
    // bad signature shows only in its status, without a code of its own.
    EXPECT_EQ(verified(*cms, store->store.get()), (std::vector<Outcome>{{0, c.signature_status, {6}}}));
    const CMS_SIGNATURE& signature = *sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    // The record holds just the summary code 6; the reasons for the failing path are kept on the
    // certificate.
    EXPECT_EQ(signature.certificate->validity, 0);
    EXPECT_FALSE(codes_on(*signature.certificate).empty());
  }
}

/// Puts a signingCertificateV2 that `change` alters after `PKCS7_add_signing_cert` wrote it for `named`.
template <class Change>
auto binding(const X509* named, Change change) {
  // Only the pointer is captured, so the certificate must live until the signer is prepared. A
  // failing ASSERT leaves just this lambda: the signing goes on and the test is marked as failed.
  return [named, change](PKCS7_SIGNER_INFO& signer) {
    ASSERT_EQ(PKCS7_add_signing_cert(&signer, named), 1);
    const Owned<SIGNING_CERT> read{PKCS7_get_signing_cert(&signer)};
    ASSERT_TRUE(read);
    change(*sk_ESS_CERT_ID_value(read->certs.get(), 0));
    const Der der = der_of(i2d_SIGNING_CERT, read.get());
    ASSERT_FALSE(der.empty());
    Owned<ASN1_STRING> value{::ASN1_STRING_type_new(V_ASN1_SEQUENCE)};
    ::ASN1_STRING_set(value.get(), der.data(), static_cast<int>(der.size()));
    // `release` hands the string over to the signer; if the owner kept it, it would be freed
    // twice.
    ASSERT_EQ(
        PKCS7_add_signed_attribute(&signer, Nid::signing_certificate_v2, V_ASN1_SEQUENCE, value.release()),
        1);
  };
}

/// Puts a signing-certificate attribute of the type whose one ESSCertID holds no hashAlgorithm and the first
/// `length` bytes of the certificate's hash by `openssl dgst -<digest>`.
auto without_algorithm(const X509* named, Nid type, const std::string& digest, size_t length = 64) {
  // All of this runs when the case is set up; the lambda keeps only the finished bytes and no
  // longer needs the certificate.
  const Der certificate = der_of(i2d_X509, named);
  const std::string hash = to_hex(bytes_of(
      output_of("openssl dgst -binary -" + digest, std::string{certificate.begin(), certificate.end()})));
  // Two hex digits stand for each byte. With a length of 20 the first 40 digits remain; the
  // default of 64 asks for 128 digits, and `substr` returns a shorter hash whole, such as the 64
  // digits of SHA-256.
  const std::string id = tlv("04", hash.substr(0, 2 * length));
  // From the inside out, the sequences are the ESSCertID, the list of such identifiers and the
  // signing-certificate value itself.
  const Bytes value = from_hex(sequence(sequence(sequence(id))));
  return [type, value](PKCS7_SIGNER_INFO& signer) {
    Owned<ASN1_STRING> attribute{::ASN1_STRING_type_new(V_ASN1_SEQUENCE)};
    ::ASN1_STRING_set(attribute.get(), value.data(), std::ssize(value));
    ASSERT_EQ(PKCS7_add_signed_attribute(&signer, type, V_ASN1_SEQUENCE, attribute.release()), 1);
  };
}

TEST_F(CmsVerifyPeers, SigningCertificateAttributeBindsTheSigner) {
  const SigningParty& signer = parties->at("2012-256");
  const X509* own = signer.certificate.get();
  const auto unchanged = [](ESS_CERT_ID&) {};
  struct Case {
    const char* what;
    std::function<void(PKCS7_SIGNER_INFO&)> prepare;
    Outcome expected;
  };
  // A failed binding leaves the certificate status at 1 and sets the signature status to 0. Hash
  // and issuerSerial are checked separately, each adding its own 5: a reversed hash or a changed
  // serial number gives one, another certificate fails both and gives {5, 5}.
  const Case cases[] = {
      {"Streebog-256 certHash in its standard order", binding(own, unchanged), good},
      {"certHash in the order our digest gives it",
       binding(
           own,
           [](ESS_CERT_ID& id) { std::reverse(id.certHash->data, id.certHash->data + id.certHash->length); }),
       {1, 0, {5}}},
      {"another serial number",
       binding(own, [](ESS_CERT_ID& id) { ::ASN1_INTEGER_set(id.issuerSerial->serialNumber, 424242); }),
       {1, 0, {5}}},
      {"another certificate", binding(parties->at("2001").certificate.get(), unchanged), {1, 0, {5, 5}}},
      {"no issuerSerial",
       binding(own,
               [](ESS_CERT_ID& id) {
                 // The pointer must be cleared after the free, or the re-encoding would read freed
                 // memory and the owner would free it again. A null pointer leaves the optional
                 // field out.
                 ISSUER_SERIAL_free(id.issuerSerial);
                 id.issuerSerial = nullptr;
               }),
       good},
      // Without hashAlgorithm, signingCertificateV2 hashes with SHA-256 (RFC 5035, 3), or with SHA-1 when the
      // hash has its 20 bytes; signingCertificate always with SHA-1 (RFC 2634, 5.4).
      {"v2 without hashAlgorithm, a SHA-256 hash",
       without_algorithm(own, Nid::signing_certificate_v2, "sha256"), good},
      {"v2 without hashAlgorithm, a SHA-1 hash", without_algorithm(own, Nid::signing_certificate_v2, "sha1"),
       good},
      {"v2 without hashAlgorithm, a 20-byte hash of another digest",
       without_algorithm(own, Nid::signing_certificate_v2, "sha256", 20),
       {1, 0, {5}}},
      {"v1, a SHA-1 hash", without_algorithm(own, Nid::signing_certificate, "sha1"), good},
      {"v1, a SHA-256 hash", without_algorithm(own, Nid::signing_certificate, "sha256"), {1, 0, {5}}},
      {"a value that does not decode",
       [](PKCS7_SIGNER_INFO& s) {
         Owned<ASN1_STRING> value{::ASN1_STRING_type_new(V_ASN1_SEQUENCE)};
         // SEQUENCE { INTEGER 5 }: well formed, but no SigningCertificateV2.
         ::ASN1_STRING_set(value.get(), "\x30\x03\x02\x01\x05", 5);
         ASSERT_EQ(
             PKCS7_add_signed_attribute(&s, Nid::signing_certificate_v2, V_ASN1_SEQUENCE, value.release()),
             1);
       },
       {1, 0, {5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TwoListStore> store = parties->trusting({"2012-256"});
    const Bytes message = signed_here(signer, CmsFlag::none, c.prepare);
    // The signature itself is good: the engine, which does not look at the binding, accepts each one.
    EXPECT_TRUE(engine_verifies(message, signer));
    const Owned<CMS> cms = parsed(message);
    EXPECT_EQ(verified(*cms, store->store.get()), std::vector{c.expected});
  }
}

// A signer certificate that cannot be taken apart is an internal error (3), which ends that signer's
// examination: its signature is not looked at, and the signer is never good.
TEST_F(CmsVerifyPeers, AnInternalErrorEndsTheSigner) {
  const SigningParty& signer = parties->at("2012-256");
  const Bytes message = signed_here(signer, CmsFlag::signing_certificate, [](PKCS7_SIGNER_INFO&) {});
  // The certificate with the month of its notBefore made 13 (X.680, 47.3): same issuer and serial number.
  const Der der = der_of(i2d_X509, signer.certificate.get());
  Bytes damaged{der.begin(), der.end()};
  const Bytes utc_time = from_hex("170d");
  // The first UTCTime of a certificate is its notBefore. After tag 17 and length 0d come the
  // digits YYMMDDHHMMSSZ, so bytes 2 and 3 are the year and 4 and 5 the month.
  const auto not_before = std::search(damaged.begin(), damaged.end(), utc_time.begin(), utc_time.end());
  ASSERT_NE(not_before, damaged.end());
  not_before[4] = '1';
  not_before[5] = '3';
  const uint8_t* in = damaged.data();
  const Owned<X509> unsplittable{d2i_X509(nullptr, &in, std::ssize(damaged))};
  ASSERT_TRUE(unsplittable);
  // Confirms the premise of the test: decoding accepts the damaged date, while taking the
  // certificate apart does not.
  ASSERT_FALSE(Owned<CERT>{CERT_split(unsplittable.get(), 0)});
  // Drops what the failed split left behind, because `verified` expects an empty queue.
  take_errors();

  const TwoListStore store;
  ASSERT_EQ(X509_LOOKUP_add_cert(store.trusted, unsplittable.get()), 1);
  const Owned<CMS> cms = parsed(message);
  // The message's own certificate is set aside: only the store gives one.
  EXPECT_EQ(CMS_set_flags(cms.get(), CmsFlag::no_message_certificates), 1);
  // The certificate status stays undecided at -1 while the signature status becomes 0.
  // `CMS_verify` itself still returns 1, so the internal error shows only in the signer's record.
  EXPECT_EQ(verified(*cms, store.store.get()), (std::vector<Outcome>{{-1, 0, {3}}}));
}

/// Appends to the signer a countersignature signed here by the party over the signer's signature value.
void countersign(PKCS7_SIGNER_INFO& signer, const X509& certificate, const PKEY& key) {
  const Owned<BUFFER> value{PKCS7_get_signature_value(&signer)};
  ASSERT_TRUE(value);
  const ScriptedRandom generator = ample_random();
  const Owned<CMS> counter{CMS_new()};
  // RFC 5652, 11.4: a countersignature carries no contentType.
  ASSERT_EQ(CMS_set_type(counter.get(), Nid::pkcs7_signed, CmsFlag::detached | CmsFlag::no_content_type), 1);
  ASSERT_EQ(_CMS_add_signature(counter.get(), const_cast<X509*>(&certificate), key.key.get(), Nid::sha256),
            1);
  // The content being signed is the other signer's signature value, not the message. Being
  // detached, it is not stored in the countersignature.
  ASSERT_EQ(CMS_update(counter.get(), value->data, value->length), 1);
  ASSERT_EQ(CMS_final(counter.get()), 1);
  ASSERT_EQ(PKCS7_add_counter_signature(&signer, CMS_get_signer_info(counter.get(), 0)), 1);
}

TEST_F(CmsVerifyPeers, CountersignaturesNestAtMost32Deep) {
  const SigningParty& signer = parties->at("2012-256");
  const SigningParty& counter = parties->at("counter");
  struct Case {
    // The number of countersignatures stacked on the message's signer.
    int depth;
    Outcome innermost;  ///< Of the deepest countersignature examined.
  };
  // With 33 levels the 32nd countersignature gets the error, since the one it carries is too deep
  // to examine: its own certificate is still good, its signature status is 0 and its code 3. The
  // signers above it are not affected.
  for (const Case& c : {Case{1, good}, Case{32, good}, Case{33, {1, 0, {3}}}}) {
    SCOPED_TRACE(c.depth);
    const std::unique_ptr<TwoListStore> store = parties->trusting({"2012-256", "counter"});
    const Owned<CMS> cms = parsed(signed_here(signer, CmsFlag::none, [](PKCS7_SIGNER_INFO&) {}));
    // Each level countersigns the one below it; the chain is put together from the deepest up.
    std::vector<Owned<PKCS7_SIGNER_INFO>> levels;
    PKCS7_SIGNER_INFO* below = CMS_get_signer_info(cms.get(), 0);
    std::vector<PKCS7_SIGNER_INFO*> chain{below};
    for (int level = 0; level < c.depth; ++level) {
      // The first pass signs the signature value of the message's signer, each later one that of
      // the countersignature made just before. All can be signed before any nesting, because a
      // countersignature is an unsigned attribute and does not alter the signature value of its
      // holder.
      const Owned<BUFFER> value{PKCS7_get_signature_value(chain.back())};
      const ScriptedRandom generator = ample_random();
      Owned<CMS> made{CMS_new()};
      ASSERT_EQ(CMS_set_type(made.get(), Nid::pkcs7_signed, CmsFlag::detached | CmsFlag::no_content_type), 1);
      ASSERT_EQ(
          _CMS_add_signature(made.get(), counter.certificate.get(), counter.key.key->key.get(), Nid::sha256),
          1);
      ASSERT_EQ(CMS_update(made.get(), value->data, value->length), 1);
      ASSERT_EQ(CMS_final(made.get()), 1);
      // A copy that outlives the message it was signed in.
      const Der der = der_of(i2d_PKCS7_SIGNER_INFO, CMS_get_signer_info(made.get(), 0));
      const uint8_t* in = der.data();
      // The vector owns the copies and `chain` only points at them. Growth moves the owners, not
      // the objects, so the pointers stay valid.
      levels.emplace_back(d2i_PKCS7_SIGNER_INFO(nullptr, &in, std::ssize(der)));
      ASSERT_TRUE(levels.back());
      chain.push_back(levels.back().get());
    }
    // With three levels, 3 goes into 2, then 2 into 1, then 1 into the message's signer, so each
    // one is complete when it is added to its holder.
    for (size_t level = chain.size() - 1; level > 0; --level) {
      ASSERT_EQ(PKCS7_add_counter_signature(chain[level - 1], chain[level]), 1);
    }
    // Verification runs on a message encoded and parsed anew, so the nesting has to survive the
    // encoding.
    const Owned<BUFFER> encoded{CMS_get(cms.get(), Format::der)};
    const Owned<CMS> again = parsed(encoded->bytes());
    EXPECT_EQ(verified(*again, store->store.get()), std::vector{good});

    const CMS_SIGNATURE* record = sk_CMS_SIGNATURE_value(again->signatures.get(), 0);
    // Goes down one record a step, at most 32. For a depth of 33 it ends on the 32nd
    // countersignature; the 31 before it must be good, and the last is compared after the loop
    // with the case's own outcome.
    for (int level = 0; level < std::min(c.depth, 32); ++level) {
      ASSERT_EQ(sk_CMS_SIGNATURE_num(record->countersignatures.get()), 1) << level;
      record = sk_CMS_SIGNATURE_value(record->countersignatures.get(), 0);
      if (level + 1 < std::min(c.depth, 32)) {
        EXPECT_EQ(outcome_of(*record), good) << level;
      }
    }
    EXPECT_EQ(outcome_of(*record), c.innermost);
  }
}

// A message that Bouncy Castle signs and countersigns.
TEST_F(CmsVerifyPeers, MessagesOfBouncyCastleVerify) {
  std::vector<Question> questions;
  const char* kinds[] = {"2001", "2012-256", "2012-512", "rsa"};
  for (const char* kind : kinds) {
    questions.push_back(
        {"Cms.sign", kind, parties->at(kind).pkcs8, parties->at(kind).der, to_hex(bytes_of(content))});
  }
  // All questions go out in one call, and the answers are matched to the kinds by position, hence
  // the size check before any indexing.
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  ASSERT_EQ(answers.size(), std::size(kinds));
  for (size_t index = 0; index < std::size(kinds); ++index) {
    SCOPED_TRACE(kinds[index]);
    const std::unique_ptr<TwoListStore> store = parties->trusting({kinds[index]});
    const Owned<CMS> cms = parsed(answers[index]);
    EXPECT_EQ(verified(*cms, store->store.get()), std::vector{good});
  }

  const SigningParty& counter = parties->at("counter");
  // `answers[1]` is the message of the "2012-256" party because that kind stands second in
  // `kinds`; reordering the array would pair the wrong message with the name given here.
  const Bytes countersigned =
      ask_bouncy_castle({{"Cms.countersign", to_hex(answers[1]), "2012-256", counter.pkcs8, counter.der}})[0];
  struct Case {
    const char* what;
    std::initializer_list<const char*> trusted;
    Outcome countersignature;
  };
  const Case cases[] = {
      {"countersigner in the store", {"2012-256", "counter"}, good},
      // Its certificate is in neither the store nor the message.
      {"countersigner unknown", {"2012-256"}, {-1, -1, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<TwoListStore> store = parties->trusting(c.trusted);
    const Owned<CMS> cms = parsed(countersigned);
    // The signer is judged apart from its countersigner: it stays good even when the
    // countersigner's certificate cannot be found.
    EXPECT_EQ(verified(*cms, store->store.get()), std::vector{good});
    const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    ASSERT_EQ(sk_CMS_SIGNATURE_num(signature->countersignatures.get()), 1);
    EXPECT_EQ(outcome_of(*sk_CMS_SIGNATURE_value(signature->countersignatures.get(), 0)), c.countersignature);
  }
}

// The signed attributes keep their received order: adding unsigned ones leaves the signature as it was.
TEST_F(CmsVerifyPeers, PeerMessageWithUnsortedAttributesTakesACountersignatureAndATimeStamp) {
  const SigningParty& signer = parties->at("2012-256");
  const SigningParty& counter = parties->at("counter");
  const Bytes unsorted = ask_bouncy_castle(
      {{"Cms.signUnsorted", "2012-256", signer.pkcs8, signer.der, to_hex(bytes_of(content))}})[0];
  // Establishes that the message is valid before it is changed, so that a later refusal can only
  // come from the additions or the re-encoding.
  ASSERT_TRUE(engine_verifies(unsorted, signer));
  const Owned<CMS> cms = parsed(unsorted);
  // Points into `cms`, so the token and the countersignature added through it appear when the
  // message is encoded again.
  PKCS7_SIGNER_INFO* first = CMS_get_signer_info(cms.get(), 0);
  ASSERT_NE(first, nullptr);
  // Any ContentInfo will do for the token: a certificates-only signedData.
  const Bytes token = from_hex("3023"
                               "06092a864886f70d010702"
                               "a016"
                               "3014020101"
                               "3100"
                               "300b06092a864886f70d010701"
                               "3100");
  ASSERT_EQ(PKCS7_add_time_stamp_token(first, token.data(), std::ssize(token)), 1);
  countersign(*first, *counter.certificate, *counter.key.key);
  const Owned<BUFFER> encoded{CMS_get(cms.get(), Format::der)};
  ASSERT_TRUE(encoded);

  // Two independent verifiers judge the result. Had the encoding sorted the signed attributes, the
  // signed bytes would differ and the signature would no longer match.
  EXPECT_TRUE(engine_verifies(encoded->bytes(), signer));
  const std::unique_ptr<TwoListStore> store = parties->trusting({"2012-256", "counter"});
  const Owned<CMS> again = parsed(encoded->bytes());
  EXPECT_EQ(verified(*again, store->store.get()), std::vector{good});
  const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(again->signatures.get(), 0);
  ASSERT_EQ(sk_CMS_SIGNATURE_num(signature->countersignatures.get()), 1);
  EXPECT_EQ(outcome_of(*sk_CMS_SIGNATURE_value(signature->countersignatures.get(), 0)), good);
  const Owned<BUFFER> kept{PKCS7_get_time_stamp_token(CMS_get_signer_info(again.get(), 0))};
  ASSERT_TRUE(kept);
  // The token must come back byte for byte. It also left no code on the signer, as the comparison
  // with `good` shows.
  EXPECT_EQ(to_hex(kept->bytes()), to_hex(token));
}

TEST_F(CmsVerifyPeers, PathFindsAnIssuerThatOnlyTheMessageHolds) {
  // A certificate issued by the 2001 party, whose certificate only the message carries.
  const SigningParty& issuer = parties->at("2001");
  const std::string request = parties->directory / "leaf.csr";
  const std::string leaf_path = parties->directory / "leaf.pem";
  // The leaf uses the key of the "2012-256" party, but its certificate is signed with the key of
  // the "2001" party, so the two certificates have different subjects and keys.
  output_of("openssl req -engine gost -new -key " + parties->at("2012-256").key_path +
            " -subj /CN=Tarnwell-leaf -out " + request + " 2>/dev/null");
  output_of("openssl x509 -engine gost -req -in " + request + " -CA " + issuer.certificate_path + " -CAkey " +
            issuer.key_path + " -set_serial 7 -days 2 -md_gost94 -out " + leaf_path + " 2>/dev/null");
  const std::string pem = content_of(leaf_path);
  const Owned<CERT> leaf{CERT_read(pem.data(), std::ssize(pem))};
  ASSERT_TRUE(leaf);
  // The issuer signs this message only so that its certificate travels inside; the leaf has no
  // part in it.
  const Owned<CMS> cms = parsed(engine_signs(issuer, "-nodetach -md md_gost94"));
  const TwoListStore empty;

  // The same leaf and the same empty store are used twice, and only the third argument differs.
  // Without the message no issuer is found. With it the path is complete, although nothing in the
  // store is trusted: building a path does not decide trust.
  EXPECT_EQ(CERT_get_cert_path(leaf.get(), empty.store.get(), nullptr), 0);
  EXPECT_EQ(leaf->issuer_certificate, nullptr);
  EXPECT_EQ(CERT_get_cert_path(leaf.get(), empty.store.get(), cms.get()), 1);
  ASSERT_NE(leaf->issuer_certificate, nullptr);
  EXPECT_EQ(BUFFER_cmp(leaf->issuer_certificate->serial.get(), issuer.cert->serial.get()), 0);
  // The issuer sits one step above the leaf, and being self-signed it ends the path.
  EXPECT_EQ(leaf->issuer_certificate->depth, 1);
  // The first, unsuccessful search must not leave an error in the queue either.
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(CmsVerifyPeers, MessageStoreHoldsItsCertificatesUntrusted) {
  const Owned<CMS> cms = parsed(engine_signs(parties->at("rsa"), "-nodetach -md sha256"));
  const Owned<X509_STORE> store{CMS_create_store(cms.get())};
  ASSERT_TRUE(store);
  // The message's certificates sit in a lookup of their own, named "cms" and marked as not
  // trusted. They can help to build a path, but a message cannot make its own certificate an
  // anchor.
  X509_LOOKUP* lookup = X509_STORE_get_lookup_by_name(store.get(), "cms");
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->trusted, 0);
  EXPECT_EQ(sk_X509_num(lookup->certificates.get()), 1);
  EXPECT_EQ(X509_STORE_holds_trusted(store.get(), parties->at("rsa").certificate.get()), 0);
  EXPECT_EQ(CMS_create_store(nullptr), nullptr);
}

}  // namespace
}  // namespace tarnwell
