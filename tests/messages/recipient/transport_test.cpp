// The content key of `openssl cms -encrypt` envelopes, recovered here and encrypted again here for the peer
// to open: a wrong CEK on either side gives the peer other content, or none.
#include "messages/recipient/transport.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "gost/evp/gost_ciphers.h"
#include "keystore/random/congruential.h"
#include "messages/pkcs7/record.h"
#include "messages/recipient/key_transport.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

const std::string content = "Tarnwell enveloped content, for one recipient.\n";

/// One recipient and the peer's envelope for it.
struct Peer {
  ScratchDirectory directory;
  PeerKey key;
  Shared<X509> certificate;
  Bytes message;

  EVP_PKEY* record() const { return key.key->key.get(); }
};

/// Our key, the engine's certificate for it, and the engine's envelope to that certificate; `cipher` is an
/// option of `openssl cms`.
std::unique_ptr<Peer> peer_for(const PeerKind& kind, const std::string& cipher) {
  auto peer = std::make_unique<Peer>();
  const ScratchDirectory& d = peer->directory;
  d.write("data", content);
  peer->key = peer_key(kind);
  d.write("key.pem", peer->key.pem);
  output_of("openssl req -engine gost -new -x509 -key " + d / "key.pem" + " -out " + d / "cert.pem" +
            " -subj /CN=Tarnwell -days 2 2>/dev/null");
  const std::string certificate =
      output_of("openssl x509 -engine gost -outform DER -in " + d / "cert.pem" + " 2>/dev/null");
  const std::string message =
      output_of("openssl cms -engine gost -encrypt -binary " + cipher + " -outform DER -in " + d / "data" +
                " " + d / "cert.pem" + " 2>/dev/null");
  peer->certificate = Shared<X509>{decoded(d2i_X509, to_hex(bytes_of(certificate)))};
  peer->message.assign(message.begin(), message.end());
  return peer;
}

Owned<PKCS7> read(const Bytes& der) {
  const uint8_t* in = der.data();
  return Owned<PKCS7>{d2i_PKCS7(nullptr, &in, std::ssize(der))};
}

Bytes written(const PKCS7* record) {
  Bytes der(i2d_PKCS7(record, nullptr));
  uint8_t* out = der.data();
  EXPECT_EQ(i2d_PKCS7(record, &out), std::ssize(der));
  return der;
}

PKCS7_RECIP_INFO* first_recipient(const PKCS7* record) {
  const PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(record);
  return envelope == nullptr ? nullptr : sk_PKCS7_RECIP_INFO_value(envelope->recipientinfo, 0);
}

/// The content cipher of the message, with the S-box that its parameters name (RFC 4357, 10.1).
EVP_CIPHER content_cipher(const PKCS7* record) {
  EVP_CIPHER cipher = *EVP_cp_gost28147_89_cfb();
  const ASN1_TYPE* parameters = PKCS7_get0_enveloped(record)->enc_data->algorithm->parameter;
  const uint8_t* in = parameters->value.sequence->data;
  STACK_OF(ASN1_TYPE)* members = ::d2i_ASN1_SEQUENCE_ANY(nullptr, &in, parameters->value.sequence->length);
  cipher.parameter_set = OBJ_obj2nid(sk_ASN1_TYPE_value(members, 1)->value.object);
  sk_ASN1_TYPE_pop_free(members, ::ASN1_TYPE_free);
  return cipher;
}

/// Recovers the CEK of the peer's message, puts our own encryption of it in the place of the peer's, and
/// has the peer open the result.
void expect_both_ways(const Peer& peer, int expected_version) {
  const Owned<PKCS7> record = read(peer.message);
  ASSERT_TRUE(record);
  PKCS7_RECIP_INFO* recipient = first_recipient(record.get());
  ASSERT_NE(recipient, nullptr);
  EXPECT_EQ(::ASN1_INTEGER_get(recipient->version.get()), expected_version);

  Bytes cek(64);
  const int cek_length = PKCS7_cek_decrypt(cek.data(), std::ssize(cek), recipient->enc_key->data,
                                           recipient->enc_key->length, recipient, peer.record());
  ASSERT_GT(cek_length, 0) << ::testing::PrintToString(take_errors());
  cek.resize(cek_length);

  const bool rsa = peer.record()->type == Nid::rsa_encryption;
  const EVP_CIPHER cipher = rsa ? EVP_CIPHER{} : content_cipher(record.get());
  recipient->cert = peer.certificate;
  RAND_set_rand_method(RAND_crand());  // For the UKM and the ephemeral key.
  Bytes encrypted(1024);
  const int length = PKCS7_cek_encrypt(encrypted.data(), std::ssize(encrypted), cek.data(), cek_length,
                                       recipient, rsa ? nullptr : &cipher);
  ASSERT_GT(length, 0) << ::testing::PrintToString(take_errors());
  ASSERT_TRUE(::ASN1_OCTET_STRING_set(recipient->enc_key.get(), encrypted.data(), length));

  const ScratchDirectory& d = peer.directory;
  const std::string ours = d.write("ours.der", text_of(written(record.get())));
  EXPECT_EQ(output_of("openssl cms -engine gost -decrypt -binary -inform DER -in " + ours + " -inkey " +
                      d / "key.pem" + " -recip " + d / "cert.pem" + " 2>/dev/null"),
            content);
}

const PeerKind& rsa_kind = peer_kinds[5];
const PeerKind& tc26_256_a = peer_kinds[3];

TEST(ContentKeyTransport, OpensAndMakesTheEnginesGostEnvelopes) {
  // TC26 256 A and 512 C have the cofactor 4, which VKO applies (RFC 7836, 4.3.1); the CryptoPro curves
  // and TC26 512 A have none.
  for (const PeerKind& kind : peer_kinds) {
    if (&kind == &rsa_kind) continue;
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<Peer> peer = peer_for(kind, "-gost89");
    ASSERT_FALSE(peer->message.empty());
    expect_both_ways(*peer, 0);
  }
}

TEST(ContentKeyTransport, OpensAndMakesRsaEnvelopes) {
  for (const std::string cipher : {"-aes128", "-des3"}) {
    SCOPED_TRACE(cipher);
    expect_both_ways(*peer_for(rsa_kind, cipher), 0);
  }
}

/// The peer's GostR3410-KeyTransport, decoded.
struct Transport {
  std::unique_ptr<Peer> peer = peer_for(tc26_256_a, "-gost89");
  Owned<PKCS7> record = read(peer->message);
  PKCS7_RECIP_INFO* recipient = first_recipient(record.get());
  Owned<PKCS7_CP_KEY_TRANSPORT> value = decoded(
      d2i_PKCS7_CP_KEY_TRANSPORT, to_hex(bytes_at(recipient->enc_key->data, recipient->enc_key->length)));

  /// The reasons of the entries of a failed opening.
  std::vector<int> reasons_of_opening() {
    const std::string der = encoded(i2d_PKCS7_CP_KEY_TRANSPORT, value.get());
    const Bytes bytes = from_hex(der);
    Bytes cek(32, 0xEE);
    const int length =
        PKCS7_cek_decrypt(cek.data(), 32, bytes.data(), std::ssize(bytes), recipient, peer->record());
    EXPECT_EQ(length, 0);
    EXPECT_EQ(cek, Bytes(32, 0xEE));  // Nothing is written.
    std::vector<int> reasons;
    for (const auto& [lib, function, reason] : take_errors()) {
      EXPECT_EQ(lib, 33);
      EXPECT_EQ(function, 115);
      reasons.push_back(reason);
    }
    return reasons;
  }
};

TEST(ContentKeyTransport, RefusesAlteredTransportValues) {
  const struct {
    const char* change;
    void (*alter)(PKCS7_CP_KEY_TRANSPORT& value);
    std::vector<int> reasons;
  } cases[] = {
      {"a flipped bit of macKey",
       [](PKCS7_CP_KEY_TRANSPORT& value) { value.key_info->mac_key->data[0] ^= 1; },
       {128, 33, 33}},  // Tried with the cofactor and without, and reported once.
      {"a UKM of 7 bytes",
       [](PKCS7_CP_KEY_TRANSPORT& value) { value.transport->ukm->length = 7; },
       {122, 33, 33}},
      {"an encryptedKey of 31 bytes",
       [](PKCS7_CP_KEY_TRANSPORT& value) { value.key_info->encrypted_key->length = 31; },
       {122, 33, 33}},
      {"no transport parameters",
       [](PKCS7_CP_KEY_TRANSPORT& value) {
         PKCS7_CP_TRANSPORT_PARAMS_free(value.transport);
         value.transport = nullptr;
       },
       {122, 33, 33}},
  };
  for (const auto& [change, alter, reasons] : cases) {
    SCOPED_TRACE(change);
    Transport transport;
    ASSERT_TRUE(transport.value);
    alter(*transport.value);
    EXPECT_EQ(transport.reasons_of_opening(), reasons);
  }
}

TEST(ContentKeyTransport, SendsOnlyA32ByteKeyUnderANamedSbox) {
  Transport transport;
  transport.recipient->cert = transport.peer->certificate;
  EVP_CIPHER cipher = *EVP_cp_gost28147_89_cfb();
  const Bytes cek(32, 0x5A);
  Bytes out(1024);
  const struct {
    int cek_length;
    Nid parameter_set;
    int out_size;
    std::vector<int> reasons;
  } cases[] = {
      {16, Nid::undef, 1024, {111, 33, 33}},
      {32, Nid::gost3411_2012_256, 1024, {111, 33, 33}},  // No S-box
      {32, Nid::undef, 64, {126, 33}},
  };
  for (const auto& [cek_length, parameter_set, out_size, reasons] : cases) {
    cipher.parameter_set = parameter_set;
    EXPECT_EQ(PKCS7_cek_encrypt(out.data(), out_size, cek.data(), cek_length, transport.recipient, &cipher),
              0);
    std::vector<int> seen;
    for (const auto& entry : take_errors()) seen.push_back(entry[2]);
    EXPECT_EQ(seen, reasons) << cek_length;
  }
}

TEST(ContentKeyTransport, AgreesOnOneKekFromEitherSide) {
  const Bytes ukm = from_hex("0102030405060708");
  const Bytes other_ukm = from_hex("1112131415161718");
  for (const int type : {271, 388, 389}) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> a = elliptic_record(type, type == 389 ? 407 : 283, type == 271 ? 275 : 0);
    const Owned<EVP_PKEY> b =
        elliptic_record(type, type == 389 ? 407 : 283, type == 271 ? 275 : 0,
                        "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20");
    Bytes ab(32);
    Bytes ba(32);
    Bytes other(32);
    ASSERT_EQ(CP_ECGOST_VKO(a.get(), b.get(), ukm.data(), ab.data()), 1);
    ASSERT_EQ(CP_ECGOST_VKO(b.get(), a.get(), ukm.data(), ba.data()), 1);
    ASSERT_EQ(CP_ECGOST_VKO(a.get(), b.get(), other_ukm.data(), other.data()), 1);
    EXPECT_EQ(ab, ba);
    EXPECT_NE(ab, other);
  }

  const Owned<EVP_PKEY> a = gost_record(272);
  Owned<GOSTS> second{GOSTS_new()};
  second->x.reset(
      new MaskedNumber{from_hex("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")});
  ASSERT_EQ(CP_R3410_assign_parameters(second.get()), 1);
  ASSERT_EQ(R3410_generate_pubkey(second.get()), 1);
  const Owned<EVP_PKEY> b = make_key_record(Nid{272}, std::move(second));
  Bytes ab(32);
  Bytes ba(32);
  ASSERT_EQ(CP_GOST_VKO(a.get(), b.get(), ukm.data(), ab.data()), 1);
  ASSERT_EQ(CP_GOST_VKO(b.get(), a.get(), other_ukm.data(), ba.data()), 1);
  EXPECT_EQ(ab, ba);  // The UKM takes no part (RFC 4357, 5.2).

  // A value of order 2 would leak a bit of x (RFC 2631, 2.1.5).
  key_in<GOSTS>(b.get())->y.reset(::BN_dup(key_in<GOSTS>(a.get())->p.get()));
  ::BN_sub_word(key_in<GOSTS>(b.get())->y.get(), 1);
  EXPECT_EQ(CP_GOST_VKO(a.get(), b.get(), ukm.data(), ab.data()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 115, 120}}));
}

}  // namespace
}  // namespace tarnwell
