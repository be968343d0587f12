// The content key of `openssl cms -encrypt` envelopes, recovered here and encrypted again here for the peer
// to open: a wrong CEK on either side gives the peer other content, or none.
#include "messages/recipient/transport.h"

#include <gtest/gtest.h>

#include "frame/object/registry.h"
#include "gost/cipher/sbox.h"
#include "gost/curve/encoding.h"
#include "gost/ecgost/ecdh.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/wrap/gost28147.h"
#include "keystore/random/congruential.h"
#include "messages/pkcs7/record.h"
#include "messages/recipient/key_transport.h"
#include "ossl/number.h"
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

    // A peer off the curve fails in the arithmetic, which gives the one entry of this function.
    const Owned<BUFFER> point{CP_ECPOINT_point2bin(key_in<ECGOST>(b.get())->Q())};
    point->data[0] ^= 1;
    ECGOST* peer = key_in<ECGOST>(b.get());
    const Owned<ECPOINT> off_curve{CP_ECPOINT_bin2point(nullptr, point->data, point->length, peer->curve())};
    ASSERT_TRUE(off_curve);
    ASSERT_TRUE(peer->set_Q(off_curve.get()));
    EXPECT_EQ(CP_ECGOST_VKO(a.get(), b.get(), ukm.data(), ab.data()), 0);
    const Errors errors = take_errors();
    EXPECT_EQ(std::ranges::count(errors, std::array{33, 115, 3}), 1);
    EXPECT_EQ(errors.back(), (std::array{33, 115, 3}));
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

// GostR3410-KeyTransport values made here, as a sender other than this system would make them: the KEK from
// the primitives of RFC 4357, 5.2 and RFC 7836, 4.3.1 taken one by one, and the CryptoPro key wrap.

const Bytes transport_cek = from_hex("8899aabbccddeeff00112233445566778899aabbccddeeff0011223344556677");
const Bytes transport_ukm = from_hex("a1b2c3d4e5f60718");

/// The KEK of the sender's side: Streebog-256 of the CryptoPro form of (factor * ukm * d_e mod q) * Q, where
/// the factor is the cofactor or 1. The hash is taken in the usual order and turned round, the order of the
/// KEK that the engine's envelopes above pin.
Bytes elliptic_kek_by_hand(const EVP_PKEY* recipient, const EVP_PKEY* ephemeral, bool cofactor) {
  const ECGOST& own = *key_in<ECGOST>(ephemeral);
  const Owned<ECDH> ecdh{ECGOST_dup_ECDH(&own)};
  const Owned<BIGNUM> factor = number_from_le(transport_ukm);
  if (cofactor) {
    EXPECT_TRUE(::BN_mul(factor.get(), factor.get(), own.curve()->cofactor(), new_number_context().get()));
  }
  const Owned<ECPOINT> agreed{CP_ECDH_compute_key(key_in<ECGOST>(recipient)->Q(), factor.get(), ecdh.get())};
  EXPECT_TRUE(agreed);
  const Owned<BUFFER> form{CP_ECPOINT_point2bin(agreed.get())};
  Bytes kek(32);
  int length = 0;
  EXPECT_TRUE(EVP_Digest(form->data, form->length, kek.data(), &length, EVP_tc26_gost3411_2012_256()));
  std::ranges::reverse(kek);
  return kek;
}

/// RFC 4357, 5.2 for GOST R 34.10-94: y^x_e mod p by libcrypto's arithmetic, LITTLE-endian in the length of
/// p, under GOST R 34.11-94 with the CryptoPro parameters, most significant byte first as for 2001 keys.
Bytes r3410_kek_by_hand(const EVP_PKEY* recipient, const BIGNUM* x_e) {
  const GOSTS& key = *key_in<GOSTS>(recipient);
  const Owned<BIGNUM> zz = new_number();
  EXPECT_TRUE(::BN_mod_exp(zz.get(), key.y.get(), x_e, key.p.get(), new_number_context().get()));
  Bytes form(BN_num_bytes(key.p.get()));
  EXPECT_GT(::BN_bn2lebinpad(zz.get(), form.data(), std::ssize(form)), 0);
  Bytes kek(32);
  int length = 0;
  EXPECT_TRUE(EVP_Digest(form.data(), std::ssize(form), kek.data(), &length, EVP_cp_r3411_94()));
  return kek;
}

/// A version-0 RecipientInfo whose encryptedKey carries `transport_cek` wrapped under `kek`, with the
/// ephemeral public key and the CryptoPro A S-box.
Owned<PKCS7_RECIP_INFO> transport_info(EVP_PKEY* ephemeral, const Bytes& kek) {
  const Owned<PKCS7_CP_KEY_TRANSPORT> transport{PKCS7_CP_KEY_TRANSPORT_new()};
  PKCS7_CP_TRANSPORT_PARAMS& parameters = *transport->transport;
  ::ASN1_OBJECT_free(parameters.cipher);
  parameters.cipher = OBJ_nid2obj(Nid::gost28147_cryptopro_a).release();
  EXPECT_TRUE(X509_PUBKEY_set(&parameters.ephem_key, ephemeral));
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(parameters.ukm, transport_ukm.data(), std::ssize(transport_ukm)));
  Bytes encrypted(32);
  Bytes mac(4);
  EXPECT_EQ(CP_GOST_wrap(transport_cek.data(), kek.data(), transport_ukm.data(), encrypted.data(), mac.data(),
                         CP_GOSTE_nid2sbox(Nid::gost28147_cryptopro_a)),
            1);
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(transport->key_info->encrypted_key, encrypted.data(), 32));
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(transport->key_info->mac_key, mac.data(), 4));
  const Bytes der = from_hex(encoded(i2d_PKCS7_CP_KEY_TRANSPORT, transport.get()));
  Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
  EXPECT_TRUE(::ASN1_INTEGER_set(info->version.get(), 0));
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(info->enc_key.get(), der.data(), std::ssize(der)));
  return info;
}

Bytes opened(const PKCS7_RECIP_INFO& info, EVP_PKEY* key) {
  Bytes cek(64);
  const int length =
      PKCS7_cek_decrypt(cek.data(), std::ssize(cek), info.enc_key->data, info.enc_key->length, &info, key);
  cek.resize(std::max(length, 0));
  return cek;
}

TEST(ContentKeyTransport, OpensWhatSendersWithAndWithoutTheCofactorWrapped) {
  // The two curves of cofactor 4. Stored messages of senders that left the factor out must still open;
  // a KEK that is neither gives the MAC failure, reported once.
  const std::string d_e = "0a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f30"
                          "3132333435363738393a3b3c3d3e3f40414243444546474849";  // Below both orders.
  for (const auto& [type, curve] : {std::pair{388, 419}, std::pair{389, 420}}) {
    SCOPED_TRACE(curve);
    const Owned<EVP_PKEY> recipient = elliptic_record(type, curve, 0);
    const Owned<EVP_PKEY> ephemeral = elliptic_record(type, curve, 0, d_e.substr(0, type == 389 ? 128 : 64));
    ASSERT_TRUE(::BN_is_word(key_in<ECGOST>(recipient.get())->curve()->cofactor(), 4));
    ASSERT_NE(elliptic_kek_by_hand(recipient.get(), ephemeral.get(), true),
              elliptic_kek_by_hand(recipient.get(), ephemeral.get(), false));
    for (const bool cofactor : {true, false}) {
      SCOPED_TRACE(cofactor ? "with the cofactor" : "without");
      const Bytes kek = elliptic_kek_by_hand(recipient.get(), ephemeral.get(), cofactor);
      EXPECT_EQ(opened(*transport_info(ephemeral.get(), kek), recipient.get()), transport_cek)
          << ::testing::PrintToString(take_errors());
      EXPECT_EQ(take_errors(), Errors{});
    }
    Bytes other = elliptic_kek_by_hand(recipient.get(), ephemeral.get(), true);
    other[5] ^= 0x10;
    EXPECT_EQ(opened(*transport_info(ephemeral.get(), other), recipient.get()), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{33, 115, 128}, {33, 115, 33}, {33, 115, 33}}));
  }
}

TEST(ContentKeyTransport, OpensAGostR341094Transport) {
  // No peer sends to GOST R 34.10-94 keys any more; the KEK is computed here from the ephemeral x.
  const Owned<EVP_PKEY> recipient = gost_record(272);
  const char* x_e = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
  Owned<GOSTS> ephemeral_key{GOSTS_new()};
  ephemeral_key->x.reset(new MaskedNumber{from_hex(x_e)});
  ASSERT_EQ(CP_R3410_assign_parameters(ephemeral_key.get()), 1);
  ASSERT_EQ(R3410_generate_pubkey(ephemeral_key.get()), 1);
  const Owned<EVP_PKEY> ephemeral = make_key_record(Nid{272}, std::move(ephemeral_key));

  const Bytes kek = r3410_kek_by_hand(recipient.get(), number_from_hex(x_e).get());
  EXPECT_EQ(opened(*transport_info(ephemeral.get(), kek), recipient.get()), transport_cek)
      << ::testing::PrintToString(take_errors());

  // An ephemeral value of order 2 is refused before it is raised to x (RFC 2631, 2.1.5).
  GOSTS& sent = *key_in<GOSTS>(ephemeral.get());
  sent.y.reset(::BN_dup(sent.p.get()));
  ASSERT_TRUE(::BN_sub_word(sent.y.get(), 1));
  EXPECT_EQ(opened(*transport_info(ephemeral.get(), kek), recipient.get()), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{33, 115, 120}, {33, 115, 33}, {33, 115, 33}}));
}

}  // namespace
}  // namespace tarnwell
