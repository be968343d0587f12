// Hostile messages through the calls of a receiver: one table of forgeries and malformed records made by
// hand, then every cut and every flipped bit of the GOST samples, signed and enveloped. Nothing may crash,
// and no signature may come out good, nor an opening succeed, with other content than the sample's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>

#include "messages/cms/algorithms.h"
#include "messages/cms/envelope.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/builder.h"
#include "pki/verify/verification.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/hostile.h"
#include "support/key_records.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

/// RFC 4490's samples and those beside them all carry "sample text" and a line feed.
const std::string sample_content = "sample text\n";

std::string text(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

Bytes der_of(const PKCS7& record) {
  Bytes der(std::max(i2d_PKCS7(&record, nullptr), 0));
  uint8_t* out = der.data();
  EXPECT_EQ(i2d_PKCS7(&record, &out), std::ssize(der));
  return der;
}

Owned<PKCS7> record_of(ByteView der) {
  const uint8_t* in = der.data();
  Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(der))};
  EXPECT_TRUE(record);
  return record;
}

/// The owner of a sample key: its key and certificate, and a store that trusts the certificate.
struct Receiver {
  Owned<PKEY> key;
  Owned<CERT> cert;
  TwoListStore store;
  tm check_time;
};

/// A message of the samples, with the section of its key and the kind of that key.
struct Sample {
  const char* key_section;
  const char* section;
  size_t index;  ///< Of the message among the section's records.
  int type, curve, digest_set;
  tm check_time;  ///< Inside the validity of the certificate.

  Bytes message() const { return known_answers("gost-cms.txt", section).at(index).bytes("message"); }

  std::unique_ptr<Receiver> receiver() const {
    auto receiver = std::make_unique<Receiver>();
    const KnownAnswer key = known_answers("gost-cms.txt", key_section).at(0);
    const Owned<EVP_PKEY> record = elliptic_record(type, curve, digest_set, key.text("private_value"));
    receiver->key.reset(PKEY_split(record.get(), nullptr));
    const Bytes der = key.bytes("certificate");
    receiver->cert.reset(CERT_read(der.data(), std::ssize(der)));
    EXPECT_TRUE(receiver->key && receiver->cert) << section;
    receiver->store.trust(*receiver->cert);
    receiver->check_time = check_time;
    return receiver;
  }
};

const tm rfc_time = utc(2010, 1, 1);
const tm computed_time = utc(2027, 6, 1);

const Sample signed_samples[] = {
    {"rfc4491-4.2-key", "rfc4490-9.1-signed", 0, 271, 286, 275, rfc_time},
    {"gost2012-256-cryptopro-a", "gost2012-256-cryptopro-a", 1, 388, 283, 391, computed_time},
    {"gost2012-256-paramset-a", "gost2012-256-paramset-a", 1, 388, 419, 0, computed_time},
    {"gost2012-512-paramset-a", "gost2012-512-paramset-a", 1, 389, 407, 392, computed_time},
    {"gost2012-512-paramset-c", "gost2012-512-paramset-c", 1, 389, 420, 0, computed_time},
};

const Sample enveloped_samples[] = {
    {"rfc4491-4.2-key", "rfc4490-9.3-key-transport", 0, 271, 286, 275, rfc_time},
    {"rfc4491-4.2-key", "rfc4490-9.2-key-agreement", 0, 271, 286, 275, rfc_time},
    {"gost2012-256-cryptopro-a", "gost2012-256-cryptopro-a", 2, 388, 283, 391, computed_time},
    {"gost2012-256-paramset-a", "gost2012-256-paramset-a", 2, 388, 419, 0, computed_time},
    {"gost2012-512-paramset-a", "gost2012-512-paramset-a", 2, 389, 407, 392, computed_time},
    {"gost2012-512-paramset-c", "gost2012-512-paramset-c", 2, 389, 420, 0, computed_time},
};

/// What the receiver accepts of `message`: the content saved, once for each good signature of a
/// signedData, once for an envelopedData that opens; nothing for anything else.
std::vector<std::string> accepted(ByteView message, const Receiver& receiver) {
  std::vector<std::string> contents;
  const Owned<CMS> cms{CMS_new()};
  EXPECT_EQ(CMS_update(cms.get(), message.data(), std::ssize(message)), 1);
  const Nid type = CMS_get_type(cms.get());
  const auto content = [&] {
    const Owned<BUFFER> saved{CMS_get_content(cms.get())};
    return saved ? text(saved->bytes()) : std::string{"(none)"};
  };
  if (type == Nid::pkcs7_signed &&
      CMS_verify(cms.get(), receiver.store.store.get(), no_crl_self_signed, &receiver.check_time) == 1) {
    for (const CMS_SIGNATURE* signature : cms->signatures ? *cms->signatures : Stack<CMS_SIGNATURE>{}) {
      if (signature->signature_status == 1) contents.push_back(content());
    }
  } else if (type == Nid::pkcs7_enveloped &&
             CMS_decrypt(cms.get(), receiver.cert.get(), receiver.key.get()) == 1) {
    contents.push_back(content());
  }
  ERR_clear_error();
  return contents;
}

TEST(CmsHostile, CutSamplesAreNeverAccepted) {
  for (const std::span<const Sample> samples :
       {std::span<const Sample>{signed_samples}, std::span<const Sample>{enveloped_samples}}) {
    for (const Sample& sample : samples) {
      SCOPED_TRACE(sample.section);
      const std::unique_ptr<Receiver> receiver = sample.receiver();
      const Bytes message = sample.message();
      ASSERT_EQ(accepted(message, *receiver), std::vector{sample_content});
      // Definite lengths: no proper prefix is a whole message.
      for_each_cut(message,
                   [&](ByteView cut) { EXPECT_EQ(accepted(cut, *receiver), std::vector<std::string>{}); });
    }
  }
}

TEST(CmsHostile, NoFlippedBitOfASignedSampleSignsOtherContent) {
  for (const Sample& sample : signed_samples) {
    SCOPED_TRACE(sample.section);
    const std::unique_ptr<Receiver> receiver = sample.receiver();
    for_each_flipped_bit(sample.message(), [&](ByteView flipped) {
      for (const std::string& got : accepted(flipped, *receiver)) EXPECT_EQ(got, sample_content);
    });
  }
}

TEST(CmsHostile, AFlippedBitOfAnEnvelopeOpensToOtherContentOnlyInTheEncryptedContent) {
  const Bytes data_type = from_hex("06092a864886f70d010701");
  for (const Sample& sample : enveloped_samples) {
    SCOPED_TRACE(sample.section);
    const std::unique_ptr<Receiver> receiver = sample.receiver();
    const Bytes message = sample.message();
    // The EncryptedContentInfo ends the message and opens with the type of the content. Its cipher is
    // GOST 28147-89 in CFB mode, which checks no integrity: a changed algorithm, S-box, IV or ciphertext
    // opens to other text. The content key, and all that leads to it, is under the key wrap's MAC.
    const size_t malleable_from =
        std::find_end(message.begin(), message.end(), data_type.begin(), data_type.end()) - message.begin();
    ASSERT_LT(malleable_from, message.size());
    for_each_flipped_bit(message, [&](ByteView flipped) {
      const size_t at = std::ranges::mismatch(flipped, message).in1 - flipped.begin();
      for (const std::string& got : accepted(flipped, *receiver)) {
        if (got != sample_content) {
          EXPECT_GE(at, malleable_from);
        }
      }
    });
  }
}

/// A message whose outer ContentInfo holds `content` under the type `nid`.
std::string content_info(Nid nid, const std::string& content) {
  return sequence(oid(static_cast<int>(nid)) + tlv("a0", content));
}

/// `depth` signedData messages each in the next, around data.
std::string nested(int depth) {
  std::string message = sequence(oid(static_cast<int>(Nid::pkcs7_data)) + tlv("a0", tlv("04", "00")));
  for (int level = 0; level < depth; ++level) {
    // SignedData: version 1, no digest algorithms, the content, no signers.
    std::string fields = "020101"
                         "3100";
    fields += message;
    fields += "3100";
    message = content_info(Nid::pkcs7_signed, sequence(fields));
  }
  return message;
}

/// What the receiver's calls give for one message of the table.
struct Expected {
  Nid type;                   ///< By `CMS_get_type`, with no entry.
  int verified;               ///< By `CMS_verify`, for a signedData.
  std::vector<int> statuses;  ///< Of the signers after `CMS_verify`.
  int reason;                 ///< Among the entries of the failed call, or 0 for any.
};

TEST(CmsHostile, HandMadeForgeriesAndMalformedMessages) {
  const Sample& signer_sample = signed_samples[2];
  const Sample& recipient_sample = enveloped_samples[3];
  const std::unique_ptr<Receiver> signer = signer_sample.receiver();
  const std::unique_ptr<Receiver> recipient = recipient_sample.receiver();
  const Bytes signed_message = signer_sample.message();
  const Bytes enveloped_message = recipient_sample.message();

  // The same bytes with one change of a value's tag, found by what goes before it.
  const auto retagged = [&](const std::string& before, uint8_t tag) {
    Bytes changed = signed_message;
    const Bytes pattern = from_hex(before);
    const auto found = std::search(changed.begin(), changed.end(), pattern.begin(), pattern.end());
    EXPECT_NE(found, changed.end()) << before;
    if (found != changed.end()) found[std::ssize(pattern)] = tag;
    return changed;
  };
  // The sample's record changed and encoded again; the signed attributes keep their bytes.
  const auto altered = [](const Bytes& message, auto change) {
    const Owned<PKCS7> record = record_of(message);
    change(*record);
    return der_of(*record);
  };
  const auto with_digest = [&](Nid digest) {
    return altered(signed_message, [digest](PKCS7& record) {
      PKCS7_SIGNED& signed_data = *PKCS7_get0_signed(&record);
      for (X509_ALGOR* algorithm : {sk_X509_ALGOR_value(signed_data.md_algs, 0),
                                    sk_PKCS7_SIGNER_INFO_value(signed_data.signer_info, 0)->digest_alg}) {
        ASSERT_EQ(::X509_ALGOR_set0(algorithm, OBJ_nid2obj(digest).release(), V_ASN1_UNDEF, nullptr), 1);
      }
    });
  };
  // A signature over no content at all, moved into a message whose content is another message: that
  // content is hashed as its encoding (RFC 2315, 9.3), not as nothing. Beside it, the signature made over
  // that encoding.
  const Owned<CMS> inner{CMS_new()};
  EXPECT_EQ(CMS_update(inner.get(), signed_message.data(), std::ssize(signed_message)), 1);
  EXPECT_EQ(CMS_get_type(inner.get()), Nid::pkcs7_signed);
  const auto signed_over = [&](bool nothing) {
    const ScriptedRandom generator = ample_random();
    const Owned<CMS> cms{CMS_new()};
    const CmsFlag flags = CmsFlag::no_content_type | (nothing ? CmsFlag::detached : CmsFlag::none);
    EXPECT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_signed, flags), 1);
    if (!nothing) {
      EXPECT_EQ(CMS_set_content(cms.get(), inner.get()), 1);
    }
    EXPECT_EQ(
        _CMS_add_signature(cms.get(), signer->cert->certificate.get(), signer->key->key.get(), Nid::undef),
        1);
    EXPECT_EQ(CMS_final(cms.get()), 1);
    if (nothing) {
      EXPECT_EQ(PKCS7_set_content(cms->message.get(), inner->message.get()), 1);
      cms->message->detached = 0;
    }
    return der_of(*cms->message);
  };
  const std::string digest = tlv("04", std::string(64, '0'));
  struct Case {
    const char* what;
    Bytes message;
    Expected expected;
  };
  const Case cases[] = {
      {"the signed sample", signed_message, {Nid::pkcs7_signed, 1, {1}, 0}},
      // RFC 5652, 3: the content of a type is that type's record; an OCTET STRING is none of these.
      {"an OCTET STRING as signedData",
       from_hex(content_info(Nid::pkcs7_signed, tlv("04", "3000"))),
       {Nid::undef, 0, {}, 0}},
      {"an OCTET STRING as envelopedData",
       from_hex(content_info(Nid::pkcs7_enveloped, tlv("04", "3000"))),
       {Nid::undef, 0, {}, 0}},
      {"a signedData type without content",
       from_hex(sequence(oid(static_cast<int>(Nid::pkcs7_signed)))),
       {Nid::undef, 0, {}, 0}},
      {"an envelopedData type without content",
       from_hex(sequence(oid(static_cast<int>(Nid::pkcs7_enveloped)))),
       {Nid::undef, 0, {}, 0}},
      {"a digestedData without content",
       from_hex(content_info(Nid::pkcs7_digested,
                             sequence("020100" + sequence(oid(static_cast<int>(Nid::sha256)) + "0500") +
                                      sequence(oid(static_cast<int>(Nid::pkcs7_data))) + digest))),
       {Nid::pkcs7_digested, 0, {}, 132}},
      {"nested content signed as its encoding", signed_over(false), {Nid::pkcs7_signed, 1, {1}, 0}},
      {"nested content signed as nothing", signed_over(true), {Nid::pkcs7_signed, 1, {0}, 0}},
      // The state of the digest named is finished as that digest, which is not the key's.
      {"SHA-1 named for a Streebog key", with_digest(Nid::sha1), {Nid::pkcs7_signed, 1, {0}, 0}},
      {"SHA-256 named for a Streebog key", with_digest(Nid::sha256), {Nid::pkcs7_signed, 1, {0}, 0}},
      {"the GOST 28147-89 MAC named for a Streebog key",
       with_digest(Nid::gost28147_mac),
       {Nid::pkcs7_signed, 0, {-1}, 32}},
      // RFC 5652, 11.2 and 11.1: messageDigest is an OCTET STRING, contentType an OBJECT IDENTIFIER.
      {"messageDigest as a UTF8String",
       retagged("06092a864886f70d0109043122", 0x0c),
       {Nid::pkcs7_signed, 1, {0}, 0}},
      {"contentType as an OCTET STRING",
       retagged("06092a864886f70d010903310b", 0x04),
       {Nid::pkcs7_signed, 1, {0}, 0}},
      {"no RecipientInfo",
       altered(enveloped_message,
               [](PKCS7& record) {
                 PKCS7_ENVELOPE& envelope = *PKCS7_get0_enveloped(&record);
                 sk_PKCS7_RECIP_INFO_pop_free(envelope.recipientinfo, PKCS7_RECIP_INFO_free);
                 envelope.recipientinfo = sk_PKCS7_RECIP_INFO_new_null();
               }),
       {Nid::pkcs7_enveloped, 0, {}, 116}},
      // Decoding stops 32 ContentInfos deep.
      {"signedData nested 32 deep", from_hex(nested(31)), {Nid::pkcs7_signed, 1, {}, 0}},
      {"signedData nested 40 deep", from_hex(nested(40)), {Nid::undef, 0, {}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Owned<CMS> cms{CMS_new()};
    ASSERT_EQ(CMS_update(cms.get(), c.message.data(), std::ssize(c.message)), 1);
    ASSERT_EQ(CMS_get_type(cms.get()), c.expected.type);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(::ERR_peek_error(), 0UL);
    Errors errors;
    const auto failed = [&](int done) {
      const Errors pushed = take_errors();
      errors.insert(errors.end(), pushed.begin(), pushed.end());
      return done == 0;
    };
    if (c.expected.type == Nid::pkcs7_signed) {
      EXPECT_EQ(CMS_verify(cms.get(), signer->store.store.get(), no_crl_self_signed, &signer->check_time),
                c.expected.verified);
      std::vector<int> statuses;
      for (const CMS_SIGNATURE* signature : cms->signatures ? *cms->signatures : Stack<CMS_SIGNATURE>{}) {
        statuses.push_back(signature->signature_status);
      }
      EXPECT_EQ(statuses, c.expected.statuses);
      EXPECT_EQ(failed(c.expected.verified), c.expected.verified == 0);
    } else {
      // Every opening fails on what is not its type or cannot be opened, and leaves no content.
      EXPECT_TRUE(
          failed(CMS_verify(cms.get(), signer->store.store.get(), no_crl_self_signed, &signer->check_time)));
      EXPECT_TRUE(failed(CMS_decrypt(cms.get(), recipient->cert.get(), recipient->key.get())));
      EXPECT_TRUE(failed(CMS_verify_digested(cms.get())));
      EXPECT_FALSE(Owned<BUFFER>{CMS_get_content(cms.get())});
      take_errors();
    }
    if (c.expected.reason != 0) {
      EXPECT_TRUE(std::ranges::any_of(errors, [&](const auto& entry) {
        return entry[2] == c.expected.reason;
      })) << ::testing::PrintToString(errors);
    }
  }
}

TEST(CmsHostile, AVersionThatNoLongHoldsIsRefusedWithoutAnEntryOfLibcrypto) {
  const Bytes message = from_hex(
      content_info(Nid::pkcs7_signed, sequence("0209010000000000000000"
                                               "3100" +
                                               sequence(oid(static_cast<int>(Nid::pkcs7_data))) + "3100")));
  const Owned<CMS> cms{CMS_new()};
  ASSERT_EQ(CMS_update(cms.get(), message.data(), std::ssize(message)), 1);
  EXPECT_EQ(CMS_get_type(cms.get()), Nid::undef);
  EXPECT_NE(take_errors(), Errors{});
  EXPECT_EQ(::ERR_peek_error(), 0UL);
}

}  // namespace
}  // namespace tarnwell
