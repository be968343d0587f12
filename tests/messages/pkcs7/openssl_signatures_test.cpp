// Signatures made here verified by `openssl cms` (with the gost engine for GOST), and the peer's verified
// here.
#include <gtest/gtest.h>

#include <map>

#include "frame/asn1/ber.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "gost/cipher/sbox.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_digests.h"
#include "gost/hash/gosth.h"
#include "gost/key/sign.h"
#include "gost/pem/private_key.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/openssl_cms.h"
#include "messages/pkcs7/signer.h"
#include "messages/pkcs7/streams.h"
#include "pki/store/methods.h"
#include "pki/x509/certificate.h"
#include "support/codecs.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Longer than ten bytes, because signed_here splits it there; the changed-byte test flips its byte
// 3.
const std::string content = "Tarnwell signs this, in more than one piece of the stream.\n";

// Library and function numbers of the {library, function, reason} triples that take_errors gives;
// the reason is spelled out where a test expects it.
constexpr int pkcs7 = 33;
constexpr int signature_verify = 113;

// Owns both parts, yet a temporary Signer is enough for signed_here: the record takes its own
// references to the key and the certificate and can outlive it.
struct Signer {
  Owned<EVP_PKEY> key;
  Owned<X509> certificate;
};

// Keys, certificates and the peer's messages are made once for the suite, since making them runs
// the openssl tool. Tests parse `messages` into records of their own and change those, so that the
// shared strings stay as the peer wrote them.
class OpensslSignatures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory = new ScratchDirectory;
    const ScratchDirectory& d = *directory;
    d.write("data", content);
    make_rsa_signer(d);
    // The engine writes GOST private keys raw, which we do not read: it is given ours.
    gost_pkcs8 = pkcs8_of(gost_record(388).get());
    d.write("gost.der", text_of(from_hex(gost_pkcs8)));
    output_of("openssl pkey -engine gost -inform DER -in " + d / "gost.der" + " -out " +
              d / "gost.key 2>/dev/null");
    make_gost_certificate(d);
    const std::string rsa = " -signer " + d / "rsa.pem" + " -inkey " + d / "rsa.key";
    const std::string gost =
        " -engine gost -md md_gost12_256 -signer " + d / "gost.pem" + " -inkey " + d / "gost.key";
    // The first string of a pair is the name under which tests find the message. Without -nodetach
    // the tool leaves the content out; -binary keeps it from rewriting line ends, which would
    // alter the signed bytes; -stream makes it write indefinite lengths.
    const std::pair<std::string, std::string> commands[] = {
        {"rsa attached", "-sign -binary -nodetach -outform DER" + rsa},
        {"rsa detached", "-sign -binary -outform DER" + rsa},
        {"rsa streamed", "-sign -binary -nodetach -stream -outform DER" + rsa},
        {"gost attached", "-sign -binary -nodetach -outform DER" + gost},
        {"gost detached", "-sign -binary -outform DER" + gost},
    };
    messages = cms_outputs(d, commands);
  }

  static void TearDownTestSuite() {
    delete directory;
    messages.clear();
  }

  // The name picks the files: "rsa" reads rsa.key and rsa.pem. For "gost" the key comes from
  // gost_pkcs8 and not from the key file, so both sides still sign with one key. A certificate or
  // key that does not parse leaves a null member.
  static Signer signer(const std::string& name) {
    const ScratchDirectory& d = *directory;
    const std::string key = content_of(d / (name + ".key"));
    const std::string certificate = content_of(d / (name + ".pem"));
    Owned<EVP_PKEY> private_key = name == "gost"
                                      ? key_in_pkcs8(gost_pkcs8)
                                      : Owned<EVP_PKEY>{PEM_read_bio_PrivateKey(
                                            stream_of(bytes_of(key)).get(), nullptr, nullptr, nullptr)};
    return {std::move(private_key),
            Owned<X509>{PEM_read_bio_X509(stream_of(bytes_of(certificate)).get(), nullptr)}};
  }

  static Owned<PKCS7> read(std::string_view der) {
    // d2i_PKCS7 moves the pointer it is given past what it read, so it gets a local one. A null
    // record is reported by EXPECT, since ASSERT cannot be used in a function that returns a
    // value.
    const uint8_t* in = reinterpret_cast<const uint8_t*>(der.data());
    Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(der))};
    EXPECT_TRUE(record);
    return record;
  }

  static std::string written(const PKCS7* record) {
    // Encodes in two passes: a null output asks for the length alone, then the second call fills
    // the buffer and moves `out` to its end. Both calls must agree on the length.
    Bytes der(i2d_PKCS7(record, nullptr));
    uint8_t* out = der.data();
    EXPECT_EQ(i2d_PKCS7(record, &out), std::ssize(der));
    return std::string{text_of(der)};
  }

  /// A signedData of `content`, signed by `who` with signed attributes unless `bare`.
  static Owned<PKCS7> signed_here(const Signer& who, bool detached, bool bare = false) {
    Owned<PKCS7> record{PKCS7_new()};
    // Setting the type creates the empty signedData, and with it the inner ContentInfo whose own
    // type is set next.
    EXPECT_TRUE(PKCS7_set_type(record.get(), Nid::pkcs7_signed));
    PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record.get());
    EXPECT_TRUE(PKCS7_set_type(signed_data->contents, Nid::pkcs7_data));
    // Set before PKCS7_dataInit, because the chain of a detached record hashes the content without
    // keeping it.
    record->detached = detached ? 1 : 0;
    Owned<PKCS7_SIGNER_INFO> info{PKCS7_SIGNER_INFO_new()};
    // SHA-256 is what the RSA key uses; a GOST key brings its own digest whatever is passed here,
    // so one call serves both.
    EXPECT_EQ(PKCS7_SIGNER_INFO_set(info.get(), who.certificate.get(), who.key.get(), EVP_sha256()), 1);
    // PKCS7_dataInit places its digest filters by this list, so the signer's digest must be in it.
    // The list owns its entries, hence the duplicate.
    sk_X509_ALGOR_push(signed_data->md_algs, ::X509_ALGOR_dup(info->digest_alg));
    // verified_here takes the certificate out of the message, so it has to travel along. The list
    // adopts one reference and `who` keeps its own.
    PKCS7_SIGNED_certificates_to_change(signed_data)
        ->adopt(Owned<X509>{add_reference(who.certificate.get())});
    if (!bare) {
      // With signed attributes the signature covers the attributes, one of which holds the
      // content's hash; without them it covers the content's hash directly. The fixed time lies
      // before 2050, where ASN1_TIME_set gives a UTCTime, as the type argument says. release()
      // hands the value to the signer info.
      Owned<ASN1_TIME> now{::ASN1_TIME_set(nullptr, 1700000000)};
      EXPECT_TRUE(PKCS7_add_signed_attribute(info.get(), Nid::signing_time, V_ASN1_UTCTIME, now.release()));
    }
    signed_data->signer_info->adopt(std::move(info));

    const ScriptedRandom generator = ample_random();  // GOST R 34.10 draws its k
    const std::unique_ptr<Stream> chain = PKCS7_dataInit(record.get(), nullptr);
    EXPECT_TRUE(chain);
    const ByteView bytes = bytes_of(content);
    // Split into 10 bytes and the rest, so the hash has to carry over from one write to the next.
    // PKCS7_dataFinal then takes the hashes out of the chain, which is why all content goes in
    // before it.
    EXPECT_TRUE(chain->write(bytes.first(10)) && chain->write(bytes.subspan(10)) && chain->flush());
    EXPECT_EQ(PKCS7_dataFinal(record.get(), chain.get()), 1);
    return record;
  }

  /// What `openssl cms -verify` gives out for the message; it throws unless the signature verifies.
  static std::string peer_verifies(const std::string& der, const std::string& options) {
    const ScratchDirectory& d = *directory;
    // -noverify skips the check of the certificate's path alone; signature and digest are still
    // checked. -content supplies the text of a detached message, so the output equals `content`
    // for that form too.
    return output_of("openssl cms -verify -binary -noverify -inform DER " + options + " -content " +
                         d / "data" + " 2>/dev/null",
                     der);
  }

  /// Opens the message as it stands, with the detached content when it has none, and verifies each signer
  /// with the certificate that the message carries.
  static int verified_here(PKCS7* record, std::string_view detached_content = content) {
    // Declared before the chain, and so destroyed after it, as the chain may read from this
    // stream.
    MemoryStream detached{bytes_of(detached_content)};
    const std::unique_ptr<Stream> chain = PKCS7_dataDecode(record, nullptr, nullptr, nullptr, nullptr,
                                                           record->detached != 0 ? &detached : nullptr);
    EXPECT_TRUE(chain);
    // The digest filters hash what passes through them, so the chain is read to its end before a
    // signature is checked.
    EXPECT_TRUE(drain(*chain));
    const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record);
    X509* certificate = sk_X509_value(signed_data->cert->list, 0);
    // Stays 1 unless a signer yields 0. The loop runs on after a failure, so the errors of later
    // signers are queued too.
    int verified = 1;
    for (PKCS7_SIGNER_INFO* info : *signed_data->signer_info) {
      verified &= PKCS7_signatureVerify(chain.get(), record, info, certificate);
    }
    return verified;
  }

  static inline ScratchDirectory* directory = nullptr;
  // Hexadecimal PKCS#8 of the GOST key, kept so that signer can load the very key that the engine
  // was given.
  static inline std::string gost_pkcs8;
  static inline std::map<std::string, std::string> messages;
};

TEST_F(OpensslSignatures, OurSignaturesVerifyInTheirs) {
  // Copied into std::string, so that the comparison with "gost" is one of text and not of the
  // addresses of two literals.
  for (const std::string name : {"rsa", "gost"}) {
    const Signer who = signer(name);
    ASSERT_TRUE(who.key && who.certificate) << name;
    const std::string engine = name == "gost" ? "-engine gost" : "";
    // Two keys, attached or detached, with or without signed attributes: eight messages in all.
    for (const bool detached : {false, true}) {
      for (const bool bare : {false, true}) {
        const Owned<PKCS7> record = signed_here(who, detached, bare);
        const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record.get());
        EXPECT_EQ(PKCS7_content_bytes(signed_data->contents).empty(), detached) << name;
        EXPECT_EQ(peer_verifies(written(record.get()), engine), content) << name << detached << bare;
        EXPECT_EQ(verified_here(record.get()), 1) << name << detached << bare;
      }
    }
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(OpensslSignatures, TheirSignaturesVerifyHereAndAChangedByteDoesNot) {
  for (const auto& [name, der] : messages) {
    const Owned<PKCS7> record = read(der);
    EXPECT_EQ(verified_here(record.get()), 1) << name;
    EXPECT_TRUE(take_errors().empty()) << name;

    std::string changed = content;
    // Flipping the lowest bit turns the 'n' of "Tarnwell" into an 'o'.
    changed[3] ^= 1;
    // verified_here passes its second argument on for detached records alone, so an attached
    // message needs the same flip in its own octets. This holds for the streamed message too, as
    // the reader joins its segments into one string.
    if (record->detached == 0) {
      OctetContent& held = std::get<OctetContent>(PKCS7_get0_signed(record.get())->contents->content);
      held.octets->data[3] ^= 1;
    }
    EXPECT_EQ(verified_here(record.get(), changed), 0) << name;
    // The peer signs attributes by default, so the changed content shows as a mismatch with the
    // signed messageDigest, reason 101, while the signature over the attributes is still intact.
    EXPECT_EQ(take_errors(), (Errors{{pkcs7, signature_verify, 101}})) << name;
  }
}

TEST_F(OpensslSignatures, ASignatureIsCheckedWithTheKeysOwnHashAndContentType) {
  // One record goes through all the steps. Each change but the last is undone, so that a failure
  // has a single cause.
  const Owned<PKCS7> record = read(messages.at("gost attached"));
  PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record.get());
  PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(signed_data->signer_info, 0);

  // A content type other than the one signed (RFC 5652, 11.1).
  signed_data->contents->second_type = OBJ_nid2obj(Nid::pkcs7_digested);
  // The signed contentType attribute still names pkcs7-data, so the differing second_type is
  // refused although `type` itself has not changed.
  EXPECT_EQ(verified_here(record.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, signature_verify, 133}}));
  signed_data->contents->second_type.reset();

  // Signature bytes changed.
  info->enc_digest->data[0] ^= 1;
  EXPECT_EQ(verified_here(record.get()), 0);
  EXPECT_EQ(take_errors().back(), (std::array<int, 3>{pkcs7, signature_verify, 105}));
  info->enc_digest->data[0] ^= 1;

  // A digest without a filter in the chain.
  ::X509_ALGOR_set0(sk_X509_ALGOR_value(signed_data->md_algs, 0), ::OBJ_txt2obj("1.3.14.3.2.26", 1),
                    V_ASN1_UNDEF, nullptr);
  // The chain now has a SHA-1 filter, while the signer's digest_alg still names Streebog: no
  // filter matches it.
  EXPECT_EQ(verified_here(record.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, signature_verify, 108}}));
}

TEST_F(OpensslSignatures, SignedAttributesOfTheWrongAsn1TypeAreRefused) {
  // The right bytes under the wrong type (RFC 5652, 11.1 and 11.2): a messageDigest as a UTF8String and a
  // contentType as an OCTET STRING holding the OID's content octets.
  const struct {
    const char* change;
    Nid nid;
    int type;
    int reason;
  } cases[] = {
      {"messageDigest", Nid::message_digest, V_ASN1_UTF8STRING, 108},
      {"contentType", Nid::content_type, V_ASN1_OCTET_STRING, 133},
  };
  for (const auto& [change, nid, type, reason] : cases) {
    SCOPED_TRACE(change);
    const Owned<PKCS7> record = read(messages.at("gost attached"));
    PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(PKCS7_get0_signed(record.get())->signer_info, 0);
    const ASN1_OCTET_STRING* digest =
        PKCS7_digest_from_attributes(PKCS7_SIGNER_INFO_get0_signed_attributes(info));
    ASSERT_NE(digest, nullptr);
    // Copied out first, because `digest` points into the attributes that are about to change. The
    // hexadecimal is the pkcs7-data OID without its tag and length.
    const Bytes bytes = nid == Nid::message_digest ? Bytes(bytes_of(*digest).begin(), bytes_of(*digest).end())
                                                   : from_hex("2a864886f70d010701");
    ASN1_STRING* value = ::ASN1_STRING_type_new(type);
    ASSERT_TRUE(::ASN1_STRING_set(value, bytes.data(), std::ssize(bytes)));
    ASSERT_EQ(PKCS7_add_signed_attribute(info, nid, type, value), 1);
    EXPECT_EQ(verified_here(record.get()), 0);
    // The changed attributes no longer match the signature either, yet a single error is expected:
    // the type is refused before the signature is checked.
    EXPECT_EQ(take_errors(), (Errors{{pkcs7, signature_verify, reason}}));
  }
}

TEST_F(OpensslSignatures, AGostKeyNeverFinishesAnotherHash) {
  // Signed without signed attributes, then named as SHA-1: the state is not finished as Streebog.
  const Owned<PKCS7> record = signed_here(signer("gost"), false, true);
  PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record.get());
  PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(signed_data->signer_info, 0);
  // Both places are renamed together. With the signer's alone, no filter would match and the
  // reason would be 108; this way the SHA-1 filter is found and the check gets as far as the key,
  // which gives 105.
  for (X509_ALGOR* algorithm : {sk_X509_ALGOR_value(signed_data->md_algs, 0), info->digest_alg}) {
    ::X509_ALGOR_set0(algorithm, ::OBJ_txt2obj("1.3.14.3.2.26", 1), V_ASN1_UNDEF, nullptr);
  }
  EXPECT_EQ(verified_here(record.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, signature_verify, 105}}));
}

TEST_F(OpensslSignatures, DataVerifyChecksThePathFirst) {
  const Owned<PKCS7> record = read(messages.at("rsa attached"));
  PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(PKCS7_get0_signed(record.get())->signer_info, 0);
  // A call decodes and drains a new chain, since PKCS7_dataVerify takes the hashes from it.
  // `record` and `info` are shared between the calls, so a change to them is seen by the later
  // ones.
  const auto verify_in = [&](X509_STORE* store) {
    const std::unique_ptr<Stream> chain =
        PKCS7_dataDecode(record.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(drain(*chain));
    X509_STORE_CTX context;
    return PKCS7_dataVerify(store, &context, chain.get(), record.get(), info);
  };
  const Owned<X509_STORE> trusting{X509_STORE_new()};
  ASSERT_TRUE(X509_STORE_add_lookup(trusting.get(), X509_LOOKUP_trusted(), "trusted", 1));
  ASSERT_EQ(X509_STORE_add_cert(trusting.get(), signer("rsa").certificate.get()), 1);
  // The signer's certificate is its own anchor (error 18) and has no CRL (error 3): this store accepts both.
  trusting->verify_cb = [](int ok, X509_STORE_CTX* context) {
    // The conditional binds loosest, so all three tests form its condition: ok 0 with error 18
    // gives 1, ok 0 with error 20 gives 0.
    return ok != 0 || context->error == 18 || context->error == 3 ? 1 : 0;
  };
  EXPECT_EQ(verify_in(trusting.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});

  const Owned<X509_STORE> empty{X509_STORE_new()};
  // Record and signature are those that have just verified, so the failure comes from the path
  // alone.
  EXPECT_EQ(verify_in(empty.get()), 0);
  EXPECT_EQ(take_errors().back(), (std::array<int, 3>{pkcs7, 107, 11}));

  ::ASN1_INTEGER_set(info->issuer_and_serial->serial, 7);
  // The signer now names a serial that no certificate in the message has, so even the trusting
  // store does not help. This step stays last, as the serial is not restored.
  EXPECT_EQ(verify_in(trusting.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, 107, 106}}));
}

TEST_F(OpensslSignatures, SignedAttributesAreHashedInTheOrderThatTheyCame) {
  // The peer's attributes in reverse order, which is not that of DER, signed again by the same key.
  const Owned<PKCS7> record = read(messages.at("rsa attached"));
  PKCS7_SIGNER_INFO* info = sk_PKCS7_SIGNER_INFO_value(PKCS7_get0_signed(record.get())->signer_info, 0);
  BerReader outer{info->auth_attr->received};
  const auto set = outer.read();
  ASSERT_TRUE(set);
  std::vector<ByteView> elements;
  for (BerReader reader{set->contents}; !reader.at_end();) elements.push_back(reader.read()->encoding);
  ASSERT_GE(elements.size(), 3U);
  // The elements are views into `received`, so the reversed set gets a buffer of its own before
  // `received` is overwritten.
  Bytes reversed;
  for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
    reversed.insert(reversed.end(), element->begin(), element->end());
  }
  // CMS signs the attributes under the SET tag, though the message carries them under [0].
  // `unsorted` therefore serves both as the received form and as the input to the signature below.
  const Der unsorted = der_element(tag::set, reversed);
  info->auth_attr->received.assign(unsorted.begin(), unsorted.end());

  const Signer who = signer("rsa");
  EVP_MD_CTX context;
  Bytes signature(EVP_PKEY_size(who.key.get()));
  int length = 0;
  ASSERT_TRUE(EVP_SignInit(&context, EVP_sha256()) &&
              EVP_SignUpdate(&context, unsorted.data(), unsorted.size()) &&
              EVP_SignFinal(&context, signature.data(), &length, who.key.get()));
  ASSERT_EQ(::ASN1_STRING_set(info->enc_digest, signature.data(), length), 1);

  // The writer has to put out `received` in its order. Sorting the set again would change the
  // bytes that were signed, and both sides would then refuse the signature.
  const std::string der = written(record.get());
  EXPECT_NE(der, messages.at("rsa attached"));
  EXPECT_EQ(peer_verifies(der, ""), content);
  EXPECT_EQ(verified_here(read(der).get()), 1);
  EXPECT_TRUE(take_errors().empty());
}

TEST(Pkcs7DigestedData, OfAbcWithSha1HoldsThePublishedDigest) {
  Owned<PKCS7> record{PKCS7_new()};
  ASSERT_TRUE(PKCS7_set_type(record.get(), Nid::pkcs7_digested));
  PKCS7_DIGEST* digested = PKCS7_get0_digested(record.get());
  ASSERT_TRUE(PKCS7_set_type(digested->contents, Nid::pkcs7_data));
  ::X509_ALGOR_set0(digested->md, ::OBJ_txt2obj("1.3.14.3.2.26", 1), V_ASN1_UNDEF, nullptr);
  // Comes after the algorithm is set, since the digest filter is chosen by it. PKCS7_dataFinal
  // later stores both the hash and the content in the record.
  const std::unique_ptr<Stream> chain = PKCS7_dataInit(record.get(), nullptr);
  ASSERT_TRUE(chain);
  ASSERT_TRUE(chain->write(bytes_of(std::string_view{"abc"})));
  ASSERT_EQ(PKCS7_dataFinal(record.get(), chain.get()), 1);
  // FIPS 180-4, A.1.
  EXPECT_EQ(to_hex(bytes_of(*digested->digest)), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(text_of(PKCS7_content_bytes(digested->contents)), "abc");
  // The peer agrees.
  Bytes der(i2d_PKCS7(record.get(), nullptr));
  uint8_t* out = der.data();
  i2d_PKCS7(record.get(), &out);
  EXPECT_EQ(output_of("openssl cms -digest_verify -binary -inform DER 2>/dev/null", text_of(der)), "abc");
}

TEST(Pkcs7DigestedData, OfGostR341194HoldsTheHashMostSignificantByteFirst) {
  // No peer reads NID 176, and stored mask files hold its digest as GOSTH_final gives it, most significant
  // byte first: the reverse of what other tools print, and never turned back. The hash beneath is pinned
  // by its own published answers.
  Bytes expected(32);
  // Hashes directly, past the record and its streams, to get the value that the record has to
  // hold.
  ASSERT_NE(GOSTH_digest("abc", 3, nullptr, GOSTH_get_sbox(), expected.data()), nullptr);
  Owned<PKCS7> record{PKCS7_new()};
  ASSERT_TRUE(PKCS7_set_type(record.get(), Nid::pkcs7_digested));
  PKCS7_DIGEST* digested = PKCS7_get0_digested(record.get());
  ASSERT_TRUE(PKCS7_set_type(digested->contents, Nid::pkcs7_data));
  ::X509_ALGOR_set0(digested->md, OBJ_nid2obj(Nid::rus_hash).release(), V_ASN1_UNDEF, nullptr);
  const std::unique_ptr<Stream> chain = PKCS7_dataInit(record.get(), nullptr);
  ASSERT_TRUE(chain);
  ASSERT_TRUE(chain->write(bytes_of(std::string_view{"abc"})));
  ASSERT_EQ(PKCS7_dataFinal(record.get(), chain.get()), 1);
  EXPECT_EQ(to_hex(bytes_of(*digested->digest)), to_hex(expected));

  // Read back, it opens; with the digest in the usual order it does not.
  for (const bool turned : {false, true}) {
    Bytes der(i2d_PKCS7(record.get(), nullptr));
    uint8_t* out = der.data();
    i2d_PKCS7(record.get(), &out);
    const uint8_t* in = der.data();
    const Owned<PKCS7> parsed{d2i_PKCS7(nullptr, &in, std::ssize(der))};
    ASSERT_TRUE(parsed);
    const std::unique_ptr<Stream> decoded =
        PKCS7_dataDecode(parsed.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    // PKCS7_dataDecode compares the digest while it builds the chain, so a turned digest gives no
    // chain at all and not a later read error.
    EXPECT_EQ(decoded != nullptr, !turned);
    EXPECT_EQ(take_errors(), (turned ? Errors{{pkcs7, 112, 132}} : Errors{}));
    // Turns the digest in place for the next round: the first round encodes it as made, the second
    // reversed.
    std::reverse(digested->digest->data, digested->digest->data + digested->digest->length);
  }
}

}  // namespace
}  // namespace tarnwell
