// Messages made by `openssl cms`, with the gost engine for GOST ones, read and written back.
#include <gtest/gtest.h>

#include <map>

#include "frame/asn1/ber.h"
#include "frame/asn1/string.h"
#include "messages/pkcs7/openssl_cms.h"
#include "messages/pkcs7/record.h"
#include "messages/recipient/key_transport.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Every command passes -binary, so the closing bare newline reaches the messages as it is and is
// not turned into CRLF. The decoded text can then be compared with this string directly.
const std::string content = "Tarnwell message content, a little longer than one line of text.\n";

/// The peer's messages, made once: the keys and certificates take it a while.
class OpensslMessages : public ::testing::Test {
 protected:
  // Order matters here: the commands read `data`, both keys and both certificates, so these are
  // written first, and `gost.key` has to exist before its certificate can be made over it.
  static void SetUpTestSuite() {
    directory = new ScratchDirectory;
    const ScratchDirectory& d = *directory;
    d.write("data", content);
    make_rsa_signer(d);
    output_of("openssl genpkey -engine gost -algorithm gost2012_256 -pkeyopt paramset:A -out " +
              d / "gost.key" + " 2>/dev/null");
    make_gost_certificate(d);
    const std::string rsa_signer = " -signer " + d / "rsa.pem" + " -inkey " + d / "rsa.key";
    const std::string gost_signer = " -signer " + d / "gost.pem" + " -inkey " + d / "gost.key";
    // Signing leaves the content out unless -nodetach is given, which makes "detached" the one
    // signed message without it. -stream yields BER with indefinite lengths where the others are
    // DER. The two envelopes end with the recipient's certificate, while "encrypted" uses a bare
    // key and has no recipient.
    const std::pair<std::string, std::string> commands[] = {
        {"attached", "-sign -binary -nodetach -outform DER" + rsa_signer},
        {"detached", "-sign -binary -outform DER" + rsa_signer},
        {"streamed", "-sign -binary -nodetach -stream -outform DER" + rsa_signer},
        {"enveloped", "-encrypt -binary -aes128 -outform DER " + d / "rsa.pem"},
        {"encrypted", "-EncryptedData_encrypt -binary -aes128 -secretkey 00112233445566778899aabbccddeeff "
                      "-outform DER"},
        {"digested", "-digest_create -binary -outform DER"},
        {"gost_signed", "-engine gost -sign -binary -nodetach -md md_gost12_256 -outform DER" + gost_signer},
        {"gost_enveloped", "-engine gost -encrypt -binary -gost89 -outform DER " + d / "gost.pem"},
    };
    messages = cms_outputs(d, commands);
  }

  static void TearDownTestSuite() {
    delete directory;
    messages.clear();
  }

  // An unknown name throws from `at` instead of adding an empty message to the shared map.
  static Bytes message(const std::string& name) {
    const std::string& der = messages.at(name);
    return {der.begin(), der.end()};
  }

  // The decoder moves `in` past what it consumed, so the check demands that a parsed message has
  // no bytes left over and that a failed parse leaves the pointer where it was. The result may be
  // null, and callers that look inside must test it.
  static Owned<PKCS7> read(const Bytes& der) {
    const uint8_t* in = der.data();
    Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(der))};
    EXPECT_EQ(in, der.data() + (record ? der.size() : 0));
    return record;
  }

  // Encodes in two passes: a null output only returns the length, then the second call fills the
  // buffer. That call advances `out`, hence the separate pointer, and both passes must agree on
  // the size.
  static Bytes written(const PKCS7* record) {
    Bytes der(i2d_PKCS7(record, nullptr));
    uint8_t* out = der.data();
    EXPECT_EQ(i2d_PKCS7(record, &out), std::ssize(der));
    return der;
  }

  /// The peer's DER of a message we wrote, which must verify first when it is signed.
  static std::string as_peer_writes(const Bytes& ours, const std::string& options) {
    return output_of("openssl cms " + options + " -inform DER -cmsout -outform DER 2>/dev/null",
                     text_of(ours));
  }

  /// The element inside the [0] of a ContentInfo in DER.
  static ByteView inner_content(const Bytes& der) {
    // Steps into the outer SEQUENCE, skips the content type OID, then opens the [0] and returns
    // its first element with tag and length included. The reads are dereferenced unchecked, so
    // `der` must be a complete ContentInfo that has content.
    BerReader outer{der};
    BerReader members{outer.read()->contents};
    members.read();
    return BerReader{members.read()->contents}.read()->encoding;
  }

  static inline ScratchDirectory* directory = nullptr;
  static inline std::map<std::string, std::string> messages;
};

TEST_F(OpensslMessages, EveryMessageReadsAsItsKind) {
  const std::pair<std::string, Nid> cases[] = {
      {"attached", Nid::pkcs7_signed},     {"detached", Nid::pkcs7_signed},
      {"streamed", Nid::pkcs7_signed},     {"enveloped", Nid::pkcs7_enveloped},
      {"encrypted", Nid::pkcs7_encrypted}, {"digested", Nid::pkcs7_digested},
      {"gost_signed", Nid::pkcs7_signed},  {"gost_enveloped", Nid::pkcs7_enveloped},
  };
  for (const auto& [name, type] : cases) {
    const Owned<PKCS7> record = read(message(name));
    ASSERT_TRUE(record) << name;
    EXPECT_EQ(PKCS7_type_nid(record.get()), type) << name;
    EXPECT_EQ(record->detached, name == "detached" ? 1 : 0) << name;
  }
  // Streaming splits the content into a constructed octet string, so this shows that the text
  // comes out without the headers of its pieces.
  const Owned<PKCS7> streamed = read(message("streamed"));
  EXPECT_EQ(text_of(PKCS7_content_bytes(PKCS7_get0_signed(streamed.get())->contents)), content);
}

TEST_F(OpensslMessages, SignedMessagesWrittenBackVerifyAndAreTheSameToThePeer) {
  const ScratchDirectory& d = *directory;
  const std::string verify = "-verify -binary -noverify -CAfile " + d / "rsa.pem";
  const std::pair<std::string, std::string> cases[] = {
      {"attached", verify},
      {"detached", verify + " -content " + d / "data"},
      {"gost_signed", "-engine gost " + verify},
  };
  for (const auto& [name, options] : cases) {
    const Bytes ours = written(read(message(name)).get());
    // Byte 0 is the SEQUENCE tag and byte 1 its length octet, where 0x80 means indefinite. Our
    // bytes therefore differ from the peer's DER, and the comparison below needs the peer to
    // re-encode them first.
    EXPECT_EQ(ours[1], 0x80) << name;  // The ContentInfo is indefinite.
    EXPECT_EQ(as_peer_writes(ours, options), messages.at(name)) << name;
  }
  // BER from the peer's streaming: the content gathered into one string, the signature still good.
  EXPECT_NO_THROW(as_peer_writes(written(read(message("streamed")).get()), verify));
}

TEST_F(OpensslMessages, EnvelopesWrittenInDerAreByteForByteTheSame) {
  for (const std::string name : {"enveloped", "gost_enveloped"}) {
    const Owned<PKCS7> record = read(message(name));
    // Or-ing keeps the flags already set. Without this one the envelope would not be written in
    // DER and could not match byte for byte.
    record->flags = record->flags | CmsFlag::enveloped_der;
    EXPECT_EQ(to_hex(written(record.get())), to_hex(message(name))) << name;
  }
  // The other records are DER inside the indefinite ContentInfo.
  const Owned<PKCS7> encrypted = read(message("encrypted"));
  EXPECT_EQ(encoded(i2d_PKCS7_ENCRYPT, PKCS7_get0_encrypted(encrypted.get())),
            to_hex(inner_content(message("encrypted"))));
  // 30 80 opens the SEQUENCE with indefinite length, 06 09 and nine bytes give the encryptedData
  // OID, and A0 80 opens the [0]. After the inner DER, two pairs of zero bytes close the [0] and
  // then the SEQUENCE.
  EXPECT_EQ(to_hex(written(encrypted.get())),
            "3080" + to_hex(inner_content(message("encrypted"))).insert(0, "06092a864886f70d010706a080") +
                "00000000");
}

TEST_F(OpensslMessages, GostRecipientCarriesTheKeyTransportOfRfc4490) {
  const Owned<PKCS7> record = read(message("gost_enveloped"));
  const PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(record.get());
  ASSERT_EQ(sk_PKCS7_RECIP_INFO_num(envelope->recipientinfo), 1);
  const PKCS7_RECIP_INFO* recipient = sk_PKCS7_RECIP_INFO_value(envelope->recipientinfo, 0);
  EXPECT_EQ(::ASN1_INTEGER_get(recipient->version.get()), 0);

  // The encrypted key's octets are themselves a DER structure, so they are decoded a second time,
  // must be consumed whole, and must encode back to the same bytes.
  const ByteView key = bytes_of(*recipient->enc_key);
  const uint8_t* in = key.data();
  const Owned<PKCS7_CP_KEY_TRANSPORT> transport{d2i_PKCS7_CP_KEY_TRANSPORT(nullptr, &in, std::ssize(key))};
  ASSERT_TRUE(transport);
  EXPECT_EQ(in, key.data() + key.size());
  EXPECT_EQ(transport->key_info->encrypted_key->length, 32);
  EXPECT_EQ(transport->key_info->mac_key->length, 4);
  ASSERT_NE(transport->transport, nullptr);
  EXPECT_NE(transport->transport->ephem_key, nullptr);
  EXPECT_EQ(transport->transport->ukm->length, 8);
  EXPECT_EQ(encoded(i2d_PKCS7_CP_KEY_TRANSPORT, transport.get()), to_hex(key));
}

TEST_F(OpensslMessages, SignedAttributesKeepTheirBytesWhenUnsignedOnesChange) {
  const Owned<PKCS7> record = read(message("attached"));
  PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get0_signed(record.get())->signer_info, 0);
  ASSERT_NE(signer, nullptr);
  const Der before = PKCS7_SIGNER_INFO_signed_attributes_der(signer);
  ASSERT_FALSE(before.empty());
  // 0x31 is the SET tag. Inside the message these attributes carry an implicit [0] tag instead,
  // but the signature is computed over the SET form.
  EXPECT_EQ(before.front(), 0x31);

  // A countersignature-like value appended: RFC 5652, 11.4 puts it among the unsigned attributes.
  Owned<ASN1_STRING> value{::ASN1_OCTET_STRING_new()};
  ::ASN1_STRING_set(value.get(), "x", 1);
  // The attribute takes over the string, hence `release`, and the push then hands the attribute to
  // the signer's stack, so neither is freed here.
  X509_ATTRIBUTE* attribute =
      ::X509_ATTRIBUTE_create(NID_pkcs9_unstructuredName, V_ASN1_OCTET_STRING, value.release());
  sk_X509_ATTRIBUTE_push(PKCS7_SIGNER_INFO_unsigned_attributes_to_change(signer), attribute);
  EXPECT_EQ(PKCS7_SIGNER_INFO_signed_attributes_der(signer), before);

  const ScratchDirectory& d = *directory;
  EXPECT_NO_THROW(
      as_peer_writes(written(record.get()), "-verify -binary -noverify -CAfile " + d / "rsa.pem"));
}

TEST_F(OpensslMessages, CutOrFlippedMessagesNeverCrash) {
  const Bytes original = message("detached");
  const auto attempt = [](const Bytes& der) {
    // Decodes directly instead of through `read`, because a damaged message may still parse with
    // bytes left over, which `read` would report as a failure. Either outcome is accepted, and
    // whatever parses is also written back.
    const uint8_t* in = der.data();
    const Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(der))};
    if (record) written(record.get());
    take_errors();
  };
  // Cuts run from the empty input up to one byte short of the whole message.
  for (size_t size = 0; size < original.size(); ++size)
    attempt(Bytes(original.begin(), original.begin() + size));
  for (size_t at = 0; at < original.size(); ++at) {
    // The masks change the lowest bit, the highest bit and all eight: a tag of 0x30 becomes 0x31,
    // 0xB0 and 0xCF. In a length octet, 0x80 switches between the short and long forms.
    for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
      Bytes changed = original;
      changed[at] ^= flip;
      attempt(changed);
    }
  }
}

}  // namespace
}  // namespace tarnwell
