// The CMS object: signedData built here and checked by `openssl cms` with the gost engine, the engine's
// messages parsed here, input fed in pieces, PEM, digestedData, and inputs that must not decode.
#include <gtest/gtest.h>

#include <memory>

#include "frame/asn1/numbers.h"
#include "frame/asn1/values.h"
#include "gost/evp/names.h"
#include "messages/cms/algorithms.h"
#include "messages/cms/cms.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/builder.h"
#include "messages/pkcs7/streams.h"
#include "pki/verify/verification.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/known_answers.h"
#include "support/peer_keys.h"
#include "support/scratch.h"
#include "support/signing_parties.h"

namespace tarnwell {
namespace {

// 70 bytes long. The tests cut it at fixed places, so it has to stay longer than 25 bytes: built()
// feeds 5, 20 and then the remaining 45.
const std::string content = "Tarnwell signs this message, which the peer must give back unchanged.\n";

// Shares one set of keys and certificates among the tests and gives them the common steps: build a
// message, let the engine verify it, parse a message in pieces, and read its content out. The
// helpers hold expectations of their own, so a failure inside one is reported against the test
// that called it.
class CmsObject : public ::testing::Test {
 protected:
  // The parties are made before the first test and kept for the rest of the suite, so keys and
  // certificates are not made again for each test.
  void SetUp() override {
    if (!parties)
      parties.reset(new SigningParties(content, {{"2001", 0}, {"2012-256", 1}, {"2012-512", 4}, {"rsa", 5}}));
  }
  static void TearDownTestSuite() { parties.reset(); }

  // Copies the bytes, so the result stays valid when the buffer is freed. Null gives an empty
  // string, which lets a failed CMS_get show up as a failed comparison instead of a crash.
  static std::string text(const BUFFER* buffer) {
    return buffer == nullptr ? "" : std::string{buffer->text()};
  }

  /// A signedData of `content` by the party, fed in three pieces.
  static Owned<CMS> built(const SigningParty& party, CmsFlag flags) {
    // Kept in a named variable so that it lives until CMS_final has finished the message.
    const ScriptedRandom generator = ample_random();
    Owned<CMS> cms = signing_as(party, flags);
    EXPECT_EQ(CMS_update(cms.get(), content.data(), 5), 1);
    EXPECT_EQ(CMS_update(cms.get(), content.data() + 5, 20), 1);
    EXPECT_EQ(CMS_update(cms.get(), content.data() + 25, static_cast<int>(content.size()) - 25), 1);
    EXPECT_EQ(CMS_final(cms.get()), 1);
    return cms;
  }

  static std::string signed_by(const SigningParty& party, CmsFlag flags, Format format = Format::der) {
    const Owned<CMS> cms = built(party, flags);
    const Owned<BUFFER> encoded{CMS_get(cms.get(), format)};
    EXPECT_TRUE(encoded);
    return text(encoded.get());
  }

  /// What the engine gives out of a message that it verifies; throws when it does not.
  static std::string peer_verifies(const std::string& message, const std::string& form, bool detached) {
    // -noverify skips the check of the signer's certificate chain; the signature and the content
    // digest are still checked. -binary keeps line ends from being translated, so the output can
    // be compared byte for byte. A detached message lacks its content, which then comes from the
    // parties' data file.
    return output_of("openssl cms -engine gost -verify -binary -noverify -inform " + form +
                         (detached ? " -content " + parties->data_path : "") + " 2>/dev/null",
                     message);
  }

  /// A parsing object fed `message` in pieces of `piece` bytes; each earlier `CMS_get_type` finds nothing
  /// and leaves no entry.
  static Owned<CMS> parsed(const std::string& message, size_t piece = 97) {
    Owned<CMS> cms{CMS_new()};
    // The last piece is whatever remains: 200 bytes in pieces of 97 go in as 97, 97 and 6. Before
    // that last piece the message is incomplete, which has to count as "no type yet" and not as an
    // error.
    for (size_t at = 0; at < message.size(); at += piece) {
      const size_t size = std::min(piece, message.size() - at);
      EXPECT_EQ(CMS_update(cms.get(), message.data() + at, static_cast<int>(size)), 1);
      if (at + size < message.size()) {
        EXPECT_EQ(CMS_get_type(cms.get()), Nid::undef) << at;
        EXPECT_EQ(take_errors(), Errors{}) << at;
      }
    }
    // Once all the input is in, the type is known and the message is decoded, so callers read
    // fields such as detached and signatures straight from the result. The helper fits signedData
    // alone; tests of other types feed their objects themselves.
    EXPECT_EQ(CMS_get_type(cms.get()), Nid::pkcs7_signed);
    EXPECT_EQ(take_errors(), Errors{});
    return cms;
  }

  /// The content, read through the verifying chain as verification reads it.
  static std::string saved(CMS& cms) {
    // For a detached message the chain reads from detached_data, so the content has to be fed
    // before this call. Each call builds a new chain, which is why a test can read the same
    // object's content twice.
    cms.content_stream = PKCS7_dataInit(cms.message.get(), cms.detached_data.get());
    EXPECT_TRUE(cms.content_stream);
    EXPECT_EQ(CMS_save_content(&cms), 1);
    const Owned<BUFFER> got{CMS_get_content(&cms)};
    return text(got.get());
  }

  // Static, because gtest makes a new fixture object for each test. TearDownTestSuite resets it
  // when the last test is done.
  static inline std::unique_ptr<const SigningParties> parties;
};

TEST_F(CmsObject, SignedDataVerifiesInTheEngine) {
  struct Case {
    CmsFlag flags;
    bool detached;
  };
  // Each flag set is run for each party. The second member says whether the engine has to be
  // handed the content separately, and has to match the detached flag in the first.
  const Case cases[] = {
      {CmsFlag::none, false},
      {CmsFlag::detached, true},
      {CmsFlag::detached | CmsFlag::detached_der, true},
      {CmsFlag::signing_certificate, false},
      {CmsFlag::signing_time | CmsFlag::signing_certificate | CmsFlag::detached, true},
      {CmsFlag::signing_time, false},
  };
  for (const SigningParty& party : *parties) {
    for (const Case& c : cases) {
      SCOPED_TRACE(party.name + " flags " + std::to_string(static_cast<uint32_t>(c.flags)));
      const std::string message = signed_by(party, c.flags);
      EXPECT_EQ(peer_verifies(message, "DER", c.detached), content);
      if (c.detached) {
        // The engine's own check of the content we hand in, not just of the signature's form.
        EXPECT_THROW(output_of("openssl cms -engine gost -verify -binary -noverify -inform DER -content " +
                                   parties->directory.write("other", content + "!") + " 2>/dev/null",
                               message),
                     std::exception);
      }
      if (has(c.flags, CmsFlag::detached_der)) {
        // X.690, 10.1: definite lengths at the top.
        EXPECT_EQ(static_cast<uint8_t>(message[1]) & 0x80, 0x80);
        // A first length byte of 0x80 alone means the indefinite form, while 0x82, for instance,
        // announces two length bytes and passes both checks. The cast matters here: as a signed
        // char the byte 0x80 would be -128, never equal to 0x80, and the check could not fail.
        EXPECT_NE(static_cast<uint8_t>(message[1]), 0x80);
      }
      // The same message is read back here, so that writer and reader are checked against each
      // other as well as against the engine. The signing time and the signing certificate
      // attribute have to be present exactly when their flags asked for them.
      const Owned<CMS> cms = parsed(message);
      EXPECT_EQ(cms->detached, c.detached ? 1 : 0);
      ASSERT_EQ(sk_CMS_SIGNATURE_num(cms->signatures.get()), 1);
      const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
      EXPECT_EQ(signature->signing_time != nullptr, has(c.flags, CmsFlag::signing_time));
      const PKCS7_SIGNER_INFO* signer = CMS_get_signer_info(cms.get(), 0);
      ASSERT_NE(signer, nullptr);
      EXPECT_EQ(bool{PKCS7_get_signed_attribute(signer, Nid::signing_certificate_v2)},
                has(c.flags, CmsFlag::signing_certificate));
    }
  }
}

TEST_F(CmsObject, EngineMessagesParse) {
  const SigningParty& gost = parties->at("2012-256");
  const SigningParty& rsa = parties->at("rsa");
  struct Case {
    const SigningParty* party;
    std::string options;
    bool detached;
  };
  // The options come last on the command line. Without -nodetach openssl leaves the content out.
  // -stream makes it write BER with indefinite lengths, so the reader is tried on more than DER,
  // and -cades adds a signing certificate attribute.
  const Case cases[] = {
      {&gost, "-nodetach -md " + gost.digest, false},
      {&gost, "-md " + gost.digest, true},
      {&gost, "-nodetach -stream -md " + gost.digest, false},
      {&rsa, "-nodetach -cades -md sha256", false},
      {&rsa, "-md sha256", true},
      {&parties->at("2012-512"), "-nodetach -md " + parties->at("2012-512").digest, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string message = output_of("openssl cms -engine gost -sign -binary -outform DER -in " +
                                          parties->data_path + " -signer " + c.party->certificate_path +
                                          " -inkey " + c.party->key_path + " " + c.options + " 2>/dev/null");
    const Owned<CMS> cms = parsed(message, 61);
    EXPECT_EQ(cms->detached, c.detached ? 1 : 0);
    EXPECT_EQ(cms->inner_type, Nid::pkcs7_data);
    EXPECT_EQ(sk_CERT_num(cms->certificates.get()), 1);
    ASSERT_EQ(CMS_get_signer_info_num(cms.get()), 1);
    // Parsing alone fills this record: the signer's serial number, and the matching certificate
    // out of those in the message. Both statuses stay at -1 until CMS_verify has run.
    const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(BUFFER_cmp(signature->serial.get(), c.party->cert->serial.get()), 0);
    ASSERT_NE(signature->certificate, nullptr);
    EXPECT_EQ(BUFFER_cmp(signature->certificate->serial.get(), c.party->cert->serial.get()), 0);
    EXPECT_EQ(signature->certificate_status, -1);
    EXPECT_EQ(signature->signature_status, -1);
    // The two calls bring 7 and 63 bytes and have to add up to the whole content. With an attached
    // message, more input would count as part of the message and cause a new decode.
    if (c.detached) {
      // After the decode, plain updates carry the detached content.
      EXPECT_EQ(CMS_update(cms.get(), content.data(), 7), 1);
      EXPECT_EQ(CMS_update_detached(cms.get(), content.data() + 7, static_cast<int>(content.size()) - 7), 1);
    }
    EXPECT_EQ(saved(*cms), content);
    if (!c.detached) {
      // Asks for the message without its content, which the engine then verifies as a detached
      // one. The object itself has to stay as it was: still marked as attached, and with its
      // content readable again.
      const Owned<BUFFER> without{CMS_get_signatures(cms.get(), Format::der)};
      ASSERT_TRUE(without);
      EXPECT_EQ(peer_verifies(text(without.get()), "DER", true), content);
      EXPECT_EQ(cms->detached, 0);
      EXPECT_EQ(saved(*cms), content);  // lent out and put back
    }
  }
}

TEST_F(CmsObject, PemBothWays) {
  const SigningParty& party = parties->at("2012-512");
  const std::string pem = signed_by(party, CmsFlag::none, Format::pem);
  EXPECT_TRUE(pem.starts_with("-----BEGIN PKCS7-----\n")) << pem;
  EXPECT_EQ(peer_verifies(pem, "PEM", false), content);

  // The engine's own PEM, under "CMS".
  const std::string theirs = output_of("openssl cms -engine gost -sign -binary -nodetach -outform PEM -in " +
                                       parties->data_path + " -signer " + party.certificate_path +
                                       " -inkey " + party.key_path + " -md " + party.digest + " 2>/dev/null");
  ASSERT_TRUE(theirs.starts_with("-----BEGIN CMS-----")) << theirs;
  // The label differs from the one written here, so the reader has to take both. The temporary
  // object lives to the end of the whole expression, long enough for saved() to copy the content
  // out.
  EXPECT_EQ(saved(*parsed(theirs, 50)), content);

  // DER only: the same text is no message.
  const Owned<CMS> strict{CMS_new()};
  // Set before any input arrives. The update still takes the bytes and returns 1; that they are no
  // message shows in the type alone, and leaves no error.
  CMS_set_flags(strict.get(), CmsFlag::der_only);
  EXPECT_EQ(CMS_update(strict.get(), pem.data(), static_cast<int>(pem.size())), 1);
  EXPECT_EQ(CMS_get_type(strict.get()), Nid::undef);
  EXPECT_EQ(take_errors(), Errors{});

  // Both encodings are taken from one object, so they carry the same signature and can be compared
  // byte for byte. With one_line_pem the label is CERTIFICATE and there are no line breaks at all.
  const Owned<CMS> cms = built(party, CmsFlag::one_line_pem);
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  const Owned<BUFFER> line{CMS_get(cms.get(), Format::pem)};
  const std::string header = "-----BEGIN CERTIFICATE-----";
  const std::string footer = "-----END CERTIFICATE-----";
  const std::string one = text(line.get());
  ASSERT_TRUE(one.starts_with(header) && one.ends_with(footer)) << one;
  EXPECT_EQ(one.find_first_of("\r\n"), std::string::npos);
  const std::string body = one.substr(header.size(), one.size() - header.size() - footer.size());
  // -A makes openssl read the base64 as a single line. What it decodes has to be the DER exactly.
  EXPECT_EQ(output_of("openssl base64 -d -A", body), text(der.get()));
}

TEST_F(CmsObject, NoContentAndFlagRules) {
  const SigningParty& party = parties->at("rsa");
  const Owned<CMS> cms{CMS_new()};
  // no_content overrides detached: there is no content to leave out, and the finished message has
  // detached at 0. Content and signers are both refused, with one entry each, while certificates
  // can still be added and the message can be finished.
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_signed, CmsFlag::no_content | CmsFlag::detached), 1);
  EXPECT_EQ(CMS_update(cms.get(), "x", 1), 0);
  EXPECT_EQ(CMS_add_signature(cms.get(), party.cert.get(), party.key.key.get(), Nid::sha256), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 128, 12}, {33, 140, 12}}));
  EXPECT_EQ(CMS_add_CERT(cms.get(), party.cert.get()), 1);
  EXPECT_EQ(CMS_final(cms.get()), 1);
  EXPECT_EQ(cms->message->detached, 0);
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  // A certificates-only message (RFC 5652, 5.2 note) as the engine reads it.
  const std::string certificates =
      output_of("openssl pkcs7 -inform DER -print_certs 2>/dev/null", text(der.get()));
  // The subject is looked for as openssl prints it, with spaces around the equals sign.
  EXPECT_NE(certificates.find("CN = Tarnwell-rsa"), std::string::npos) << certificates;
  const Owned<CMS> back = parsed(text(der.get()));
  EXPECT_EQ(back->certificates_only, 1);

  // A pair is checked: the RSA certificate with a GOST key is refused.
  const Owned<CMS> other{CMS_new()};
  ASSERT_EQ(CMS_set_type(other.get(), Nid::pkcs7_signed, CmsFlag::none), 1);
  // The refusal comes when the signature is added, before any content is fed or signed.
  EXPECT_EQ(CMS_add_signature(other.get(), party.cert.get(), parties->at("2001").key.key.get(), Nid::sha256),
            0);
  EXPECT_EQ(take_errors(), (Errors{{33, 140, 12}}));
  EXPECT_EQ(CMS_set_type(other.get(), Nid::pkcs7_data, CmsFlag::none), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 127, 112}}));
}

TEST_F(CmsObject, DigestedDataOfGostHash) {
  const Owned<CMS> cms{CMS_new()};
  // No digest is chosen here, so this covers the default one. Other tests call CMS_digested_set_md
  // before they feed or set the content.
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
  EXPECT_EQ(CMS_update(cms.get(), content.data(), 10), 1);
  EXPECT_EQ(CMS_update(cms.get(), content.data() + 10, static_cast<int>(content.size()) - 10), 1);
  ASSERT_EQ(CMS_final(cms.get()), 1);
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  const std::string structure = output_of("openssl asn1parse -inform DER 2>/dev/null", text(der.get()));
  // RFC 5652, 7: version 0, the digest algorithm 176 (under the private arc), the data, the digest.
  EXPECT_NE(structure.find("pkcs7-digestData"), std::string::npos) << structure;
  EXPECT_NE(structure.find("1.3.6.1.4.1.32473.1.2.1"), std::string::npos) << structure;
  // The first 20 bytes, "Tarnwell signs this ", are enough to show that the data lies in the
  // message readable and in its place.
  EXPECT_NE(structure.find(":" + content.substr(0, 20)), std::string::npos) << structure;

  // Fed by hand, since parsed() expects a signedData. The decoding chain takes neither key nor
  // certificate for this type, so the other arguments are null.
  const Owned<CMS> back{CMS_new()};
  EXPECT_EQ(CMS_update(back.get(), der->data, der->length), 1);
  ASSERT_EQ(CMS_get_type(back.get()), Nid::pkcs7_digested);
  EXPECT_EQ(back->inner_type, Nid::pkcs7_data);
  back->content_stream = PKCS7_dataDecode(back->message.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(back->content_stream);
  ASSERT_EQ(CMS_save_content(back.get()), 1);
  const Owned<BUFFER> got{CMS_get_content(back.get())};
  EXPECT_EQ(text(got.get()), content);
}

TEST_F(CmsObject, HostileInputsLeaveNoType) {
  const std::string pem = signed_by(parties->at("rsa"), CmsFlag::none, Format::pem);
  const std::string der = signed_by(parties->at("rsa"), CmsFlag::detached | CmsFlag::detached_der);
  // A signedData whose version is 2 (RFC 5652, 5.1 has none such for these contents).
  std::string version_2 = der;
  // The version is the first INTEGER in the message, so the first match of 02 01 01 is the one
  // wanted. Overwriting its value byte keeps all lengths right, and the version is the sole
  // difference.
  const size_t version = version_2.find(std::string{"\x02\x01\x01", 3});
  ASSERT_NE(version, std::string::npos);
  version_2[version + 2] = 2;
  // RFC 4490's key agreement with its RecipientEncryptedKeys taken out: the recipient is named by none.
  const Bytes agreement = known_answers("gost-cms.txt", "rfc4490-9.2-key-agreement").at(0).bytes("message");
  const uint8_t* in = agreement.data();
  const Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(agreement))};
  ASSERT_TRUE(record);
  PKCS7_RECIP_INFO* recipient =
      sk_PKCS7_RECIP_INFO_value(PKCS7_get0_enveloped(record.get())->recipientinfo, 0);
  // Makes sure that there is exactly one key to take out. Swapping in an empty stack and encoding
  // the record again also renews the lengths around it, which cutting bytes out of the message
  // would not.
  ASSERT_EQ(sk_PKCS7_RECIP_ENC_KEY_num(recipient->recipient_encrypted_keys.get()), 1);
  recipient->recipient_encrypted_keys.reset(sk_PKCS7_RECIP_ENC_KEY_new_null());
  const Der anonymous = der_of(i2d_PKCS7, record.get());
  // A certificate whose notBefore has month 13 (X.680, 47.3), which the split refuses.
  const std::string certificate =
      output_of("openssl x509 -outform DER -in " + parties->at("rsa").certificate_path + " 2>/dev/null");
  std::string unsplittable = der;
  const size_t certificate_at = unsplittable.find(certificate);
  ASSERT_NE(certificate_at, std::string::npos);
  // 17 0d starts a UTCTime of 13 characters, and the first one after the certificate's start is
  // notBefore. Adding 4 skips the tag, the length and the two digits of the year, so the month is
  // what gets replaced: 250110120000Z would become 251310120000Z, of the same length.
  const size_t time_at = unsplittable.find("\x17\x0d", certificate_at);
  ASSERT_NE(time_at, std::string::npos);
  unsplittable.replace(time_at + 4, 2, "13");
  struct Case {
    std::string name;
    std::string input;
    Errors errors;
    Nid type = Nid::undef;
  };
  const std::string data_type{"\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 11};
  // Literals are given with their length, because some hold zero bytes at which a plain C string
  // would end. The case "0\n" works as DER since the character 0 is the byte 30 and the line feed
  // is 0a, a SEQUENCE of 10 bytes. An input that just breaks off leaves no error, as more could
  // follow; the three with faulty values end in an entry from 33.
  const Case cases[] = {
      // An unfinished DER message whose content holds a PEM message: the PEM is not the message.
      {"pem inside der",
       std::string{"\x30\x82\x7f\xff", 4} + data_type + std::string{"\xa0\x82\x7f\xf0\x04\x82\x7f\xec\n", 9} +
           pem,
       {}},
      // A SEQUENCE in the indefinite form or a long form of its length is BER, never PEM, however it goes
      // on (X.690, 8.1.3); a short form is no such start, and the PEM on the next line is read.
      {"length 0x80 before PEM", std::string{"\x30\x80\n", 3} + pem, {}},
      {"length 0x81 before PEM", std::string{"\x30\x81\xff\n", 4} + pem, {}},
      {"length 0x83 before PEM", std::string{"\x30\x83\x00\x7f\xff\n", 6} + pem, {}},
      {"length 0x84 before PEM", std::string{"\x30\x84\x00\x00\x7f\xff\n", 7} + pem, {}},
      {"length 0x0a, PEM", "0\n" + pem, {}, Nid::pkcs7_signed},
      {"version 2", version_2, {{33, 132, 12}}},
      {"a recipient without identifier", std::string{anonymous.begin(), anonymous.end()}, {{33, 132, 12}}},
      {"a certificate that does not split", unsplittable, {{66, 148, 66}, {66, 148, 66}, {33, 132, 66}}},
      {"truncated", der.substr(0, der.size() - 1), {}},
      {"no content", std::string{"\x30\x0b\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02", 13}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<CMS> cms{CMS_new()};
    // Taking the bytes succeeds for each case, even the faulty ones. What became of them shows in
    // the type and in the error queue afterwards.
    EXPECT_EQ(CMS_update(cms.get(), c.input.data(), static_cast<int>(c.input.size())), 1);
    EXPECT_EQ(CMS_get_type(cms.get()), c.type);
    EXPECT_EQ(cms->type, c.type);
    EXPECT_EQ(take_errors(), c.errors);
  }
}

TEST_F(CmsObject, SignerInfoSurvivesUntilTheInputGrows) {
  const SigningParty& party = parties->at("2012-256");
  const std::string message = signed_by(party, CmsFlag::none);
  const Owned<CMS> cms = parsed(message);
  const TwoListStore store;
  store.trust(*party.cert);
  ASSERT_EQ(CMS_verify(cms.get(), store.store.get(), no_crl_self_signed, nullptr), 1);
  // Fetches the record anew at each call, because a new decode replaces it and a kept pointer
  // would go stale. The pair of -2 marks a missing record and cannot be mistaken for -1, not
  // verified, or 1, verified.
  const auto statuses = [&] {
    const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    return signature == nullptr ? std::pair{-2, -2}
                                : std::pair{signature->certificate_status, signature->signature_status};
  };
  ASSERT_EQ(statuses(), std::pair(1, 1));
  PKCS7_SIGNER_INFO* signer = CMS_get_signer_info(cms.get(), 0);
  ASSERT_NE(signer, nullptr);
  ASSERT_EQ(PKCS7_add_signature_comment(signer, "noted", 0, V_ASN1_UTF8STRING), 1);
  // Asking for signers must not decode the message again while no input has come: the pointer
  // stays the same, and the comment and both statuses are kept. An index past the last signer
  // gives null and an entry.
  EXPECT_EQ(CMS_get_signer_info_num(cms.get()), 1);
  EXPECT_EQ(CMS_get_signer_info(cms.get(), 0), signer);
  EXPECT_NE(PKCS7_get_signature_comment(signer), nullptr);
  EXPECT_EQ(statuses(), std::pair(1, 1));
  EXPECT_EQ(CMS_get_signer_info(cms.get(), 1), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 322, 12}}));

  // Input after the message: it is decoded afresh, the comment and the results are gone.
  ASSERT_EQ(CMS_update(cms.get(), "\0\0", 2), 1);
  EXPECT_EQ(CMS_get_signer_info_num(cms.get()), 1);
  EXPECT_EQ(PKCS7_get_signature_comment(CMS_get_signer_info(cms.get(), 0)), nullptr);
  EXPECT_EQ(statuses(), std::pair(-1, -1));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(CmsObject, ParsingAndVerificationRecordTheSignersTimeAndComment) {
  const SigningParty& party = parties->at("2012-256");
  const ScriptedRandom generator = ample_random();
  const Owned<CMS> building = signing_as(party, CmsFlag::signing_time);
  // The signer exists as soon as signing_as returns, so the comment can be attached before any
  // content is fed. The message is encoded after CMS_final and carries it along.
  ASSERT_EQ(
      PKCS7_add_signature_comment(CMS_get_signer_info(building.get(), 0), "noted", 0, V_ASN1_UTF8STRING), 1);
  ASSERT_EQ(CMS_update(building.get(), content.data(), static_cast<int>(content.size())), 1);
  ASSERT_EQ(CMS_final(building.get()), 1);
  const Owned<BUFFER> message{CMS_get(building.get(), Format::der)};
  ASSERT_TRUE(message);

  const Owned<CMS> cms = parsed(text(message.get()));
  // Run after parsing and again after verification, as both have to leave the record complete. An
  // ASSERT in here ends the lambda and not the test, so the second run takes place even if the
  // first one fails.
  const auto recorded = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(sk_CMS_SIGNATURE_num(cms->signatures.get()), 1);
    const CMS_SIGNATURE& signature = *sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    EXPECT_EQ(text(signature.comment.get()), "noted");
    ASSERT_NE(signature.signing_time, nullptr);
    // tm_year counts from 1900, so 100 stands for the year 2000 and 125 for 2025.
    EXPECT_GT(signature.signing_time->tm_year, 100);  // Signed now, after 2000.
    // The signer is named by issuer and serial number, so the serial is set and the key identifier
    // stays null.
    EXPECT_EQ(signature.key_id, nullptr);
    ASSERT_NE(signature.serial, nullptr);
    EXPECT_EQ(BUFFER_cmp(signature.serial.get(), party.cert->serial.get()), 0);
  };
  recorded("parsed");
  const TwoListStore store;
  store.trust(*party.cert);
  ASSERT_EQ(CMS_verify(cms.get(), store.store.get(), no_crl_self_signed, nullptr), 1);
  recorded("verified");
}

TEST_F(CmsObject, ContentBorrowedFromTheInputOutlivesInputThatFollows) {
  const std::string message = signed_by(parties->at("2012-256"), CmsFlag::none);
  const Owned<CMS> cms = parsed(message);
  const auto content_of = [](const PKCS7& record) {
    return PKCS7_content_bytes(PKCS7_get0_signed(&record)->contents);
  };
  // The content is read where it lies in the input, not copied.
  const Shared<PKCS7> first = share(cms->message.get());
  const ByteView input = cms->input->bytes();
  const uint8_t* lies_at = content_of(*first).data();
  ASSERT_EQ(text_of(content_of(*first)), content);
  // An address strictly inside the input buffer proves that the content was borrowed. Both views
  // are taken and compared before the next update, after which the object may hold its input
  // elsewhere.
  EXPECT_TRUE(lies_at > input.data() && lies_at < input.data() + input.size());

  // More input than the room holds: it goes into a copy, and the record decoded first keeps its bytes.
  const std::string more(1 << 21, '\0');
  // 2 MiB of zeros, far more than the message itself. The message in front of them still decodes,
  // into a new record, while the first record has to go on reading the old bytes. That fails if
  // the old buffer is freed while a record still points into it.
  ASSERT_EQ(CMS_update(cms.get(), more.data(), static_cast<int>(more.size())), 1);
  EXPECT_EQ(CMS_get_type(cms.get()), Nid::pkcs7_signed);
  EXPECT_NE(cms->message.get(), first.get());
  EXPECT_EQ(text_of(content_of(*first)), content);
  EXPECT_EQ(text_of(content_of(*cms->message)), content);
  EXPECT_EQ(take_errors(), Errors{});
}

// RFC 5652, 7: a digestedData given its content by `CMS_set_content` and nothing by `CMS_update` digests
// that content (an OCTET STRING's octets, a nested message's encoding) when it is finished.
TEST_F(CmsObject, FinishesOnce) {
  const Owned<CMS> cms{CMS_new()};
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
  // The digest is chosen before the first update, since the content is hashed with it.
  ASSERT_EQ(CMS_digested_set_md(cms.get(), Nid::sha256), 1);
  ASSERT_EQ(CMS_update(cms.get(), "first part, ", 12), 1);
  ASSERT_EQ(CMS_final(cms.get()), 1);
  // Empties the queue, so that the comparisons below see just the entries of the refused calls.
  take_errors();
  // More content would start the message over; a second finish would seal nothing new.
  EXPECT_EQ(CMS_update(cms.get(), "second part", 11), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 128, 12}}));
  EXPECT_EQ(CMS_final(cms.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 129, 12}}));

  // The refusals leave the finished message intact: it still encodes, verifies, and holds the
  // first part alone.
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  ASSERT_TRUE(der);
  const Owned<CMS> parsed{CMS_new()};
  ASSERT_EQ(CMS_update(parsed.get(), der->data, der->length), 1);
  // Needs no CMS_get_type beforehand. The check also stores the content, which CMS_get_content can
  // then give out.
  ASSERT_EQ(CMS_verify_digested(parsed.get()), 1);
  EXPECT_EQ(text(Owned<BUFFER>{CMS_get_content(parsed.get())}.get()), "first part, ");
}

TEST_F(CmsObject, DigestedDataOfSetContentIsHashedAtTheEnd) {
  const std::string data = "Content set in full.\n";  // 21 bytes
  // The three lengths fit the 21 bytes of data: 0x15 is 21, 0x17 is 23 with the OCTET STRING's tag
  // and length, and 0x24 is 36, made of 11 for the type, 2 for the a0 header and those 23. A
  // change to the text's length has to change all three.
  const std::string data_message =
      std::string{"\x30\x24\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01\xa0\x17\x04\x15", 17} + data;
  const std::string signed_message = signed_by(parties->at("rsa"), CmsFlag::none);
  struct Case {
    const char* what;
    const std::string& inner;
    Nid type;
    // What the digest has to cover: for plain data just the 21 octets, without tag and length, but
    // for a nested message its whole encoding from the first byte.
    std::string hashed;
  };
  const Case cases[] = {
      {"data", data_message, Nid::pkcs7_data, data},
      {"a signedData", signed_message, Nid::pkcs7_signed, signed_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<CMS> inner{CMS_new()};
    ASSERT_EQ(CMS_update(inner.get(), c.inner.data(), static_cast<int>(c.inner.size())), 1);
    ASSERT_EQ(CMS_get_type(inner.get()), c.type);
    const Owned<CMS> cms{CMS_new()};
    ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
    ASSERT_EQ(CMS_digested_set_md(cms.get(), Nid::sha256), 1);
    // The content comes from another, already decoded object, and no CMS_update follows. So
    // nothing has been hashed when CMS_final is called, which has to digest the content itself.
    ASSERT_EQ(CMS_set_content(cms.get(), inner.get()), 1);
    ASSERT_EQ(CMS_final(cms.get()), 1);
    const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
    ASSERT_TRUE(der);
    // Computed by openssl, so the expected value does not depend on the code under test.
    const std::string digest = output_of("openssl dgst -binary -sha256", c.hashed);
    const std::string encoded = text(der.get());
    // The digest follows the content it covers.
    const size_t content_at = encoded.find(c.hashed);
    ASSERT_NE(content_at, std::string::npos);
    // 04 20 starts an OCTET STRING of 32 bytes, the size of a SHA-256 digest. The search begins
    // just past the content, so a match proves the order as well as the value.
    EXPECT_NE(encoded.find(std::string{"\x04\x20", 2} + digest, content_at + c.hashed.size()),
              std::string::npos);

    const Owned<CMS> back{CMS_new()};
    ASSERT_EQ(CMS_update(back.get(), der->data, der->length), 1);
    ASSERT_EQ(CMS_get_type(back.get()), Nid::pkcs7_digested);
    EXPECT_EQ(CMS_verify_digested(back.get()), 1);
    EXPECT_EQ(take_errors(), Errors{});
  }
}

}  // namespace
}  // namespace tarnwell
