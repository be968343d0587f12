// The time-stamp token: filled, signed with a GOST R 34.10-2012 key, read by the OpenSSL GOST engine and
// decoded back here; what decoding refuses and what it keeps of the caller's error queue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "frame/error/codes/tsp.h"
#include "pki/x509/certificate.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/signing_parties.h"
#include "tsp/request.h"
#include "tsp/signing.h"
#include "tsp/support/getters.h"
#include "tsp/token.h"

namespace tarnwell {
namespace {

// RFC 3161, 2.4.1: MessageImprint of SHA-256 (no parameters) over "abc", the hash of FIPS 180-2, B.1.
const char* const sha256_imprint = "302f300b0609608648016503040201"
                                   "0420ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

/// What `openssl ts -reply -token_in -text` prints of the content that `filled` sets and signing completes.
const char* const engine_view =
    "Version: 1\n"
    "Policy OID: 1.3.6.1.4.1.99999.7\n"
    "Hash Algorithm: sha256\n"
    "Message data:\n"
    "    0000 - ba 78 16 bf 8f 01 cf ea-41 41 40 de 5d ae 22 23   .x......AA@.].\"#\n"
    "    0010 - b0 03 61 a3 96 17 7a 9c-b4 10 ff 61 f2 00 15 ad   ..a...z....a....\n"
    "Serial number: 0x0102\n"
    "Time stamp: Jan  2 03:04:05 2030 GMT\n"
    "Accuracy: 0x01 seconds, 0x02 millis, 0x03 micros\n"
    "Ordering: yes\n"
    "Nonce: 0x8001\n"
    "TSA: DirName:/CN=Tarnwell-tsa\n"
    "Extensions:\n";

// Shares one signing party between the tests. The values that filled sets and the text of
// engine_view belong together: a change to one needs the same change in the other.
class Token : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!parties) parties.reset(new SigningParties("", {{"tsa", 1}}));
  }
  static void TearDownTestSuite() { parties.reset(); }

  /// A token with every field set, the authority's name asked for.
  static Owned<TIME_STAMP_TOKEN> filled() {
    Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
    const Bytes imprint = from_hex(sha256_imprint);
    const Bytes serial = from_hex("0102");
    // These are content octets as DER has them: the leading 00 keeps 0x8001 positive, since
    // without it the top bit would make the number negative. The engine prints the value without
    // that octet.
    const Bytes nonce = from_hex("008001");
    EXPECT_EQ(TIME_STAMP_TOKEN_set_policy(token.get(), "1.3.6.1.4.1.99999.7", -1), 1);
    EXPECT_EQ(TIME_STAMP_TOKEN_set_message_imprint(token.get(), imprint.data(), std::ssize(imprint)), 1);
    EXPECT_EQ(TIME_STAMP_TOKEN_set_serial_number(token.get(), serial.data(), std::ssize(serial)), 1);
    // A fixed time keeps the engine's print the same from run to run.
    EXPECT_EQ(TIME_STAMP_TOKEN_set_gen_time(token.get(), "20300102030405Z"), 1);
    EXPECT_EQ(TIME_STAMP_TOKEN_set_accuracy(token.get(), 1, 2, 3), 1);
    EXPECT_EQ(TIME_STAMP_TOKEN_set_ordering(token.get(), 1), 1);
    EXPECT_EQ(TIME_STAMP_TOKEN_set_nonce(token.get(), nonce.data(), std::ssize(nonce)), 1);
    // Only a flag at this point; the name appears once signing has the certificate.
    EXPECT_EQ(TIME_STAMP_TOKEN_include_tsa(token.get(), 1), 1);
    return token;
  }

  /// The encoding of `filled` signed by the authority with the flags.
  static Bytes signed_token(CmsFlag flags) {
    const ScriptedRandom generator = ample_random();
    const Owned<TIME_STAMP_TOKEN> token = filled();
    const SigningParty& tsa = parties->at("tsa");
    EXPECT_EQ(TIME_STAMP_TOKEN_sign(token.get(), tsa.cert.get(), tsa.key.key.get(), flags), 1);
    EXPECT_EQ(take_errors(), Errors{});
    return got(TIME_STAMP_TOKEN_encode, token.get());
  }

  static inline std::unique_ptr<const SigningParties> parties;
};

// One signed token is read three ways: its first octets, the engine's complete print, and the
// getters of the token decoded from the same encoding. At the end the getters are given too little
// room.
TEST_F(Token, SignedTokenIsReadByTheEngineAndDecodesBackThroughEveryGetter) {
  const Bytes der = signed_token(CmsFlag::signer_certificate);
  // A ContentInfo and its [0] of indefinite length (X.690, 8.1.3.6), as signedData is written here.
  EXPECT_EQ(to_hex(ByteView{der}.first(15)), "308006092a864886f70d010702a080");
  EXPECT_EQ(text_of(ask_gost_engine("ts", "-reply -token_in -in /dev/stdin -token_out -text", der)),
            engine_view);

  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_decode(der.data(), std::ssize(der))};
  ASSERT_TRUE(token);
  EXPECT_EQ(take_errors(), Errors{});
  // The signer's certificate travels in the message, yet the token's own list, the one that
  // TIME_STAMP_TOKEN_add_cert fills, stays unset after decoding, and valid stays 0.
  EXPECT_FALSE(token->certificates);
  EXPECT_FALSE(token->errors);
  EXPECT_EQ(token->valid, 0);
  int version = 0, seconds = 0, millis = 0, micros = 0, ordering = 0;
  EXPECT_EQ(TIME_STAMP_TOKEN_get_version(token.get(), &version), 1);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_get_accuracy(token.get(), &seconds, &millis, &micros), 1);
  EXPECT_EQ((std::array{seconds, millis, micros}), (std::array{1, 2, 3}));
  EXPECT_EQ(TIME_STAMP_TOKEN_get_ordering(token.get(), &ordering), 1);
  EXPECT_EQ(ordering, 1);

  const TIME_STAMP_TOKEN* read = token.get();
  const std::string subject = [&] {
    uint8_t* out = nullptr;
    // With a null pointer to start from, i2d allocates the buffer and the caller frees it; the hex
    // text is a copy, made before that.
    const int length = ::i2d_X509_NAME(X509_get_subject_name(parties->at("tsa").certificate.get()), &out);
    const std::string hex = to_hex(bytes_at(out, length));
    ::OPENSSL_free(out);
    return hex;
  }();
  // The lambdas give getters with different arguments one shape, which copied_out calls twice, for
  // the size and for the value. The plain serial getter gives content octets, 0102, while form 2
  // gives the whole DER element, 02 02 0102. The plain genTime is a readable text, and form 2 is
  // the GeneralizedTime with its tag 18 and length 0f.
  const std::pair<std::function<int(void*, int*)>, std::string> fields[] = {
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_policy(read, to, length); },
       to_hex(bytes_of("1.3.6.1.4.1.99999.7"))},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_message_imprint(read, to, length); },
       sha256_imprint},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_serial_number(read, to, length); }, "0102"},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_serial_number_ex(read, to, length, 2); },
       "02020102"},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_gen_time(read, to, length); },
       to_hex(bytes_of("Jan  2 03:04:05 2030 GMT"))},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_gen_time_ex(read, to, length, 2); },
       "180f" + to_hex(bytes_of("20300102030405Z"))},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_nonce(read, to, length); }, "008001"},
      {[&](void* to, int* length) { return TIME_STAMP_TOKEN_get_tsa_ex(read, to, length, 2); }, subject},
  };
  // None of the expected values is empty, so a getter that fails, for which copied_out gives empty
  // bytes, cannot pass.
  for (const auto& [get, expected] : fields) EXPECT_EQ(to_hex(copied_out(get)), expected) << expected;
  EXPECT_EQ(take_errors(), Errors{});

  // Too small an area: the length needed, 0, and no entry of the token's.
  uint8_t area[4];
  int length = sizeof area;
  EXPECT_EQ(TIME_STAMP_TOKEN_encode(token.get(), area, &length), 0);
  EXPECT_EQ(length, std::ssize(der));
  EXPECT_EQ(take_errors(), Errors{});
  // The failed call has overwritten length with the size it needs, so the room has to be stated
  // again.
  length = sizeof area;
  EXPECT_EQ(TIME_STAMP_TOKEN_get_policy(read, area, &length), 0);
  // The 19 characters of "1.3.6.1.4.1.99999.7", with no terminator counted.
  EXPECT_EQ(length, 19);
  // Entries of other libraries may be there; the check is that none carries the number 80.
  for (const auto& entry : take_errors()) EXPECT_NE(entry[0], 80);
}

// The inputs fail at different depths: another CMS type, signedData over another content type,
// signedData with no content inside, DER that is no CMS, and arguments refused outright. Only the
// last entry of the queue is compared, so what lower layers report before it is left open.
TEST_F(Token, DecodingRefusesWhatIsNoTokenByNumber) {
  const SigningParty& tsa = parties->at("tsa");
  const std::string signer = " -signer " + tsa.certificate_path + " -inkey " + tsa.key_path;
  const Bytes enveloped = ask_gost_engine(
      "cms", "-encrypt -binary -outform DER -gost89 " + tsa.certificate_path, bytes_of("content"));
  const Bytes of_data = ask_gost_engine(
      "cms", "-sign -nodetach -binary -outform DER -md md_gost12_256" + signer, bytes_of("content"));
  // Without -nodetach the command leaves the content out of the message.
  const Bytes detached =
      ask_gost_engine("cms", "-sign -binary -outform DER -md md_gost12_256" + signer, bytes_of("content"));
  // An OCTET STRING of one octet: well-formed DER, but not the SEQUENCE that a ContentInfo is.
  const Bytes garbage = from_hex("0401aa");
  struct Case {
    const char* name;
    const void* data;
    int length;
    std::array<int, 3> last;
  };
  const Case cases[] = {
      {"envelopedData", enveloped.data(), static_cast<int>(enveloped.size()), {80, 167, 33}},
      {"signedData of data", of_data.data(), static_cast<int>(of_data.size()), {80, 167, 80}},
      {"detached signedData", detached.data(), static_cast<int>(detached.size()), {80, 167, 33}},
      {"no CMS", garbage.data(), static_cast<int>(garbage.size()), {80, 167, 33}},
      {"null", nullptr, 3, {80, 167, 100}},
      {"negative length", garbage.data(), -1, {80, 167, 100}},
  };
  for (const Case& c : cases) {
    const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_decode(c.data, c.length)};
    EXPECT_FALSE(token) << c.name;
    const Errors errors = take_errors();
    // Stops here on an empty queue, because back() below needs an entry.
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_EQ(errors.back(), c.last) << c.name;
  }
}

// Decoding must succeed whether or not the signature can be checked, and must leave no trace in
// the queue. The tokens carry no certificate, and the second one's content no longer matches its
// digest.
TEST_F(Token, UnverifiableTokenDecodesAndTheCallersQueueStays) {
  // No certificate in the message, and then its content altered too: nothing can be verified.
  Bytes der = signed_token(CmsFlag::none);
  // The serial number as a DER element: tag 02, length 02, content 01 02.
  const Bytes serial = from_hex("02020102");
  const auto at = std::ranges::search(der, serial).begin();
  ASSERT_NE(at, der.end());
  Bytes altered = der;
  // Offset 3 from the tag is the last content octet, so serial 0102 becomes 0103. The length stays
  // the same, which leaves the encoding around it well formed.
  altered[at - der.begin() + 3] = 0x03;

  const std::pair<const Bytes*, const char*> cases[] = {{&der, "0102"}, {&altered, "0103"}};
  for (const auto& [bytes, serial_read] : cases) {
    // Stands for an error the caller had before decoding. It must be the one entry left
    // afterwards, where Lib::cadb reads back as 66.
    ERR_put_error({Lib::cadb, 1, 2}, "caller", 1);
    const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_decode(bytes->data(), std::ssize(*bytes))};
    ASSERT_TRUE(token);
    EXPECT_EQ(take_errors(), (Errors{{66, 1, 2}}));
    EXPECT_EQ(to_hex(got(TIME_STAMP_TOKEN_get_serial_number, token.get())), serial_read);
  }
}

// The rows share one token and run in order. Those that need it without content come first; the
// bad imprint comes last, because that setter makes the content even though it fails.
TEST_F(Token, EntriesOfAnEmptyTokenByNumber) {
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  TIME_STAMP_TOKEN* empty = token.get();
  // An empty SEQUENCE: well formed, but without the algorithm and hash that an imprint must have.
  const Bytes bad_imprint = from_hex("3000");
  int value = 0, length = 0, seconds = 0, millis = 0, micros = 0;
  // Asking for content that is not there gives null and queues nothing, unlike the field getters
  // in the table.
  EXPECT_EQ(TIME_STAMP_TOKEN_get_tst_info(empty), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
  struct Case {
    const char* name;
    std::function<int()> call;
    Errors errors;
  };
  const Case cases[] = {
      {"encode unsigned", [&] { return TIME_STAMP_TOKEN_encode(empty, nullptr, &length); }, {{80, 166, 102}}},
      {"version without content",
       [&] { return TIME_STAMP_TOKEN_get_version(empty, &value); },
       {{80, 210, 100}, {80, 168, 80}}},
      {"imprint without content",
       [&] { return TIME_STAMP_TOKEN_get_message_imprint(empty, nullptr, &length); },
       {{80, 212, 100}}},
      {"accuracy without content",
       [&] { return TIME_STAMP_TOKEN_get_accuracy(empty, &seconds, &millis, &micros); },
       {{80, 215, 100}}},
      {"null token", [&] { return TIME_STAMP_TOKEN_set_ordering(nullptr, 1); }, {{80, 161, 100}}},
      {"null serial",
       [&] { return TIME_STAMP_TOKEN_set_serial_number(empty, nullptr, 1); },
       {{80, 158, 100}}},
      {"negative nonce length",
       [&] { return TIME_STAMP_TOKEN_set_nonce(empty, "\x01", -1); },
       {{80, 162, 100}}},
      {"bad imprint",
       [&] {
         return TIME_STAMP_TOKEN_set_message_imprint(empty, bad_imprint.data(), std::ssize(bad_imprint));
       },
       {{13, 102, 4}, {80, 117, 80}, {80, 157, 80}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(take_errors(), c.errors) << c.name;
  }
  // The failed imprint setter made the content first.
  EXPECT_NE(TIME_STAMP_TOKEN_get_tst_info(empty), nullptr);
}

TEST_F(Token, FirstSetterMakesTheContentAndTheRequestsNonceIsCopied) {
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  const uint8_t serial[] = {0x2a};
  ASSERT_EQ(TIME_STAMP_TOKEN_set_serial_number(token.get(), serial, 1), 1);
  const TST_INFO* info = TIME_STAMP_TOKEN_get_tst_info(token.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(::ASN1_INTEGER_get(info->version.get()), 1);
  // The version comes with the new content; the remaining fields checked here stay null until
  // their own setters run.
  EXPECT_TRUE(info->serial_number && !info->policy && !info->message_imprint && !info->gen_time &&
              !info->nonce && !info->tsa);

  const auto nonce = [&] { return to_hex(got(TIME_STAMP_TOKEN_get_nonce, token.get())); };
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  ASSERT_EQ(TIME_STAMP_TOKEN_set_nonce(token.get(), "\x05", 1), 1);
  // The request has no nonce yet: copying succeeds, and the token keeps its 05 instead of being
  // cleared.
  EXPECT_EQ(TIME_STAMP_TOKEN_copy_nonce(token.get(), request.get()), 1);
  EXPECT_EQ(nonce(), "05");
  // The request's setter takes an unsigned number: 80 is 128, whose content octets are 00 80.
  ASSERT_EQ(TIME_STAMP_REQ_set_nonce(request.get(), "\x80", 1), 1);
  // Now that the request has a nonce, the copy replaces the 05.
  EXPECT_EQ(TIME_STAMP_TOKEN_copy_nonce(token.get(), request.get()), 1);
  EXPECT_EQ(nonce(), "0080");
  EXPECT_EQ(take_errors(), Errors{});
}

// Follows the reference count of the underlying certificate through the life of a token. Each add
// takes one reference, and destroying the token gives back exactly those, so the caller's own
// stays valid.
TEST_F(Token, HoldsOneReferenceOfEachCertificate) {
  const SigningParty& tsa = parties->at("tsa");
  const int32_t before = tsa.cert->certificate->references.value();
  {
    const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
    ASSERT_EQ(TIME_STAMP_TOKEN_add_cert(token.get(), tsa.cert.get()), 1);
    ASSERT_EQ(TIME_STAMP_TOKEN_add_cert(token.get(), tsa.cert.get()), 1);
    // Adding the same certificate twice makes two entries, since duplicates are not merged, and so
    // two references.
    EXPECT_EQ(sk_X509_num(token->certificates.get()), 2);
    EXPECT_EQ(tsa.cert->certificate->references.value(), before + 2);
  }
  // Read after the block, whose end has destroyed the token.
  EXPECT_EQ(tsa.cert->certificate->references.value(), before);
}

}  // namespace
}  // namespace tarnwell
