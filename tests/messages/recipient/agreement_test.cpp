// Key agreement for DSA, GOST R 34.10-94 and ECR3410 recipients, in the current form and the legacy one. No
// peer writes these, so each envelope is checked against the shared secret that libcrypto's arithmetic
// gives, with the X9.42 function and the RFC 3217 wraps, whose published answers the wrap tests check.
#include "messages/recipient/agreement.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "frame/object/registry.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"
#include "gost/wrap/cms.h"
#include "gost/wrap/x942.h"
#include "keystore/random/congruential.h"
#include "messages/recipient/legacy.h"
#include "messages/recipient/transport.h"
#include "ossl/number.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/key_records.h"

namespace tarnwell {
namespace {

/// RFC 3217, 3.4: a Triple-DES key whose bytes have odd parity, which the wrap leaves as they are.
const Bytes des_cek = from_hex("2923bf85e06dd6ae529149f1f1bae9eab3a7da3d860d3e98");
// Thirty-two bytes, the CEK length used with the GOST ciphers here.
// RefusesAContentCipherWithoutAWrap passes only the first 16.
const Bytes gost_cek = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// DER AlgorithmIdentifiers {OID, NULL}, written out by hand from the OIDs.
const std::string des_ede3_wrap_algorithm =
    "300f060b2a864886f70d01091003060500";  // 1.2.840.113549.1.9.16.3.6
// The outer length 0f is 15: 2 + 11 bytes of OID and 2 of NULL. The Triple-DES and GOST 28147
// strings add up the same way, so a changed OID needs both lengths checked.
const std::string gost_wrap_algorithm = "300f060b2b0601040181fd59010401"
                                        "0500";  // private arc .1.4.1
const std::string gost28147_wrap_algorithm = "300f060b2b0601040181fd59010402"
                                             "0500";
// Seven bytes of OID contents here, so the outer length is 2 + 7 + 2 = 0b.
const std::string dh_public_number_algorithm = "300b06072a8648ce3e02010500";  // 1.2.840.10046.2.1
const std::string ecr3410_algorithm = "300f060b2b0601040181fd59010602"
                                      "0500";

// Owns the recipients' key pairs. The tests borrow raw pointers from it, which stay valid because
// keys() holds the one instance in a static.
struct Keys {
  Owned<EVP_PKEY> dsa = sample_record(116);
  Owned<EVP_PKEY> r3410 = gost_record(177);
  Owned<EVP_PKEY> ecr3410 = gost_record(181);
  Owned<EVP_PKEY> rsa = sample_record(6);
  Owned<EVP_PKEY> cryptopro = gost_record(271);
  Owned<EVP_PKEY> tc26 = gost_record(388);
};

/// DSA and RSA keys come from `openssl`, which takes a while. Ephemeral keys, IVs and UKMs are drawn.
Keys& keys() {
  // Runs on each call and before `made` is first built, so a test never draws an ephemeral key or
  // IV before the generator is installed.
  RAND_set_rand_method(RAND_crand());
  // Built on the first call and shared by the later ones, so the slow key records are made once.
  // Tests must not alter these keys.
  static Keys made;
  return made;
}

// Builds what a sender starts from: version, algorithm and a certificate that carries only the
// public key. The wrap and the originator key are left unset, since the encrypt call has to fill
// them in.
Owned<PKCS7_RECIP_INFO> recipient_for(EVP_PKEY* key, int version, int algorithm) {
  Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
  EXPECT_TRUE(::ASN1_INTEGER_set(info->version.get(), version));
  info->key_enc_algor->algorithm = OBJ_nid2obj(Nid{algorithm});
  Owned<X509> certificate{X509_new()};
  EXPECT_EQ(X509_set_pubkey(certificate.get(), key), 1);
  info->cert = Shared<X509>{std::move(certificate)};
  return info;
}

// Picks version and algorithm by key type: DSA gets 3 and 185, ECR3410 gets 3 and 197, and others
// get 0 and 6. Version 3 marks a key agreement, version 0 a key transport.
Owned<PKCS7_RECIP_INFO> recipient_for(EVP_PKEY* key) {
  const bool dsa = key->type == Nid::dsa;
  return recipient_for(key, dsa || key->type == Nid::ecr3410 ? 3 : 0,
                       dsa                         ? 185
                       : key->type == Nid::ecr3410 ? 197
                                                   : 6);
}

std::string der_of_algorithm(const X509_ALGOR* algorithm) { return encoded(::i2d_X509_ALGOR, algorithm); }

// A null string reads as no bytes, so absent and empty members look alike to the caller.
Bytes bytes_in(const ASN1_STRING* string) {
  return string == nullptr ? Bytes{} : Bytes(string->data, string->data + string->length);
}

/// Sends with `encrypt` and keeps the result as the encrypted key.
template <class Encrypt>
Bytes sent(Encrypt encrypt, PKCS7_RECIP_INFO& info, const Bytes& cek, const EVP_CIPHER* cipher) {
  // The output starts at full room because the length is known only after the call, and is cut
  // down below.
  Bytes out(cek_transport_room);
  const int length = encrypt(out.data(), std::ssize(out), cek.data(), std::ssize(cek), &info, cipher);
  EXPECT_GT(length, 0) << ::testing::PrintToString(take_errors());
  // A failed call may return 0 or less. Without the clamp a negative length would turn into a huge
  // size.
  out.resize(std::max(length, 0));
  // received() and the pseudo form read the key from the record, so it has to be stored there as
  // well as returned.
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(info.enc_key.get(), out.data(), std::ssize(out)));
  return out;
}

// Opens the key that sent() or a handmade record left in `info`. It raises no expectation of its
// own: a refusal comes back as empty bytes, which the tests compare with Bytes{} before they read
// the error queue.
template <class Decrypt>
Bytes received(Decrypt decrypt, const PKCS7_RECIP_INFO& info, EVP_PKEY* key) {
  Bytes out(256);
  const int length =
      decrypt(out.data(), std::ssize(out), info.enc_key->data, info.enc_key->length, &info, key);
  out.resize(std::max(length, 0));
  return out;
}

// Reads one DER INTEGER that must fill the whole input. d2i moves `in` past what it read, so a
// trailing byte leaves it short of the end and fails the check. An unreadable input gives a null
// number, which shared_secret() turns into empty bytes.
Owned<BIGNUM> integer_in(const Bytes& der) {
  const uint8_t* in = der.data();
  const Owned<ASN1_INTEGER> integer{::d2i_ASN1_INTEGER(nullptr, &in, std::ssize(der))};
  EXPECT_TRUE(integer && in == der.data() + der.size()) << to_hex(der);
  return Owned<BIGNUM>{integer ? ::ASN1_INTEGER_to_BN(integer.get(), nullptr) : nullptr};
}

/// y^x mod p by libcrypto, big-endian in the length of p, for DSA and GOST R 34.10-94 keys.
Bytes libcrypto_dh(const EVP_PKEY* own, const BIGNUM* y) {
  // `p` is borrowed from the key, while `x` is an owned number, since its two sources differ: the
  // DSA key's own private value, or the fixed sample value.
  const BIGNUM* p = nullptr;
  Owned<BIGNUM> x;
  if (const DSA* dsa = key_in<DSA>(own)) {
    p = ::DSA_get0_p(dsa);
    x = copy_of(::DSA_get0_priv_key(dsa));
  } else {
    p = key_in<GOSTS>(own)->p.get();
    // The private value of the GOST sample key is taken from the known hex constant, not read out
    // of the key object.
    x = number_from_hex(sample_private_value.c_str());
  }
  const Owned<BIGNUM> zz = new_number();
  EXPECT_TRUE(::BN_mod_exp(zz.get(), y, x.get(), p, new_number_context().get()));
  // The secret takes the length of p, not its own. With a 128-byte p, a result that needs only 127
  // bytes gets one leading zero; dropping it would change what the KDF hashes and so the KEK.
  Bytes bytes(BN_num_bytes(p));
  EXPECT_GT(::BN_bn2binpad(zz.get(), bytes.data(), std::ssize(bytes)), 0);
  return bytes;
}

/// The x of d * point (an octet form) on the curve of `own`, by libcrypto's arithmetic.
Bytes libcrypto_ecdh(const EVP_PKEY* own, const Bytes& point) {
  // The curve's p, a and b are enough to build a libcrypto group, because only a given point is
  // multiplied. No generator is set, so the multiplication below passes null for the generator's
  // scalar.
  const ECURVE& curve = *key_in<ECGOST>(own)->curve();
  const Owned<BN_CTX> context = new_number_context();
  ::EC_GROUP* group = ::EC_GROUP_new_curve_GFp(curve.p(), curve.a(), curve.b(), context.get());
  ::EC_POINT* peer = ::EC_POINT_new(group);
  ::EC_POINT* product = ::EC_POINT_new(group);
  const Owned<BIGNUM> d = number_from_hex(sample_private_value.c_str());
  const Owned<BIGNUM> x = new_number();
  // Decoding also checks that the point lies on the curve, so a malformed originator key fails
  // here and not as a wrong secret.
  EXPECT_TRUE(::EC_POINT_oct2point(group, peer, point.data(), point.size(), context.get()));
  EXPECT_TRUE(::EC_POINT_mul(group, product, nullptr, peer, d.get(), context.get()));
  EXPECT_TRUE(::EC_POINT_get_affine_coordinates(group, product, x.get(), nullptr, context.get()));
  // As with the modular secret, x is padded to the full field size, so leading zeros count.
  Bytes bytes(curve.field_size());
  EXPECT_GT(::BN_bn2binpad(x.get(), bytes.data(), std::ssize(bytes)), 0);
  ::EC_POINT_free(product);
  ::EC_POINT_free(peer);
  ::EC_GROUP_free(group);
  return bytes;
}

/// The shared secret of a sent RecipientInfo, from its originator key and the recipient's private value.
Bytes shared_secret(const PKCS7_RECIP_INFO& info, const EVP_PKEY* own, PublicValueForm form) {
  // For ECR3410 the BIT STRING holds a DER OCTET STRING around the point, which is unpacked first
  // and must fill the bits exactly. Otherwise it holds the public number itself.
  const Bytes bits = bytes_in(info.originator->public_key.get());
  if (own->type == Nid::ecr3410) {
    const uint8_t* in = bits.data();
    const Owned<ASN1_OCTET_STRING> point{::d2i_ASN1_OCTET_STRING(nullptr, &in, std::ssize(bits))};
    EXPECT_TRUE(point && in == bits.data() + bits.size());
    return point ? libcrypto_ecdh(own, bytes_in(point.get())) : Bytes{};
  }
  // `form` matters only on this path: the current form sends a DER INTEGER, the legacy one sends
  // the bare big-endian bytes.
  const Owned<BIGNUM> y = form == PublicValueForm::integer ? integer_in(bits) : number_from_be(bits);
  return y ? libcrypto_dh(own, y.get()) : Bytes{};
}

// Derives the KEK, 24 bytes for Triple-DES and 32 for the GOST wraps. X9.42 hashes the wrap's OID
// along with the secret, so the same `zz` gives another KEK under another wrap. A null `ukm`
// leaves partyAInfo out.
Bytes kek_of(const EVP_MD* digest, const Bytes& zz, Nid wrap, int length, const ASN1_OCTET_STRING* ukm) {
  Bytes kek(length);
  EXPECT_EQ(X942_kek_generate(digest, zz.data(), std::ssize(zz), wrap, kek.data(), length, ukm), length);
  return kek;
}

/// Opens a wrapped CEK without the code under test: the wraps of RFC 3217 and its GOST form.
Bytes unwrapped(Nid wrap, const Bytes& kek, const Bytes& wrapped) {
  Bytes cek(64);
  // Goes in as the room in `cek` and comes back as the number of bytes written.
  int capacity = std::ssize(cek);
  // Among the GOST wraps only gost_wrap runs on RUS-GAMMAR; the other value takes the CryptoPro
  // cipher, also for a ParamSetISO content cipher.
  const int done =
      wrap == Nid::des_ede3_wrap
          ? CMS_3des_unwrap(kek.data(), wrapped.data(), std::ssize(wrapped), cek.data(), &capacity)
          : CMS_gost_unwrap(kek.data(), wrapped.data(), std::ssize(wrapped), cek.data(), &capacity,
                            wrap == Nid::gost_wrap ? EVP_rus_gfb() : EVP_cp_gost28147_89_cfb());
  EXPECT_EQ(done, 1) << ::testing::PrintToString(take_errors());
  cek.resize(done ? capacity : 0);
  return cek;
}

/// DES-EDE3-CBC with a zero IV and no padding, by libcrypto.
Bytes libcrypto_des_ede3(const Bytes& kek, const Bytes& in, bool encrypt) {
  ::EVP_CIPHER_CTX* context = ::EVP_CIPHER_CTX_new();
  const uint8_t iv[8] = {};
  // EVP_CipherUpdate may ask for up to one block more than the input, hence the 8 spare bytes.
  Bytes out(in.size() + 8);
  int length = 0;
  EXPECT_TRUE(::EVP_CipherInit_ex(context, ::EVP_des_ede3_cbc(), nullptr, kek.data(), iv, encrypt));
  ::EVP_CIPHER_CTX_set_padding(context, 0);
  // Padding must be off by now, or decryption would hold back the last block. With it off, whole
  // blocks come out of this one call and no final call is needed: 32 bytes in give 32 bytes out.
  EXPECT_TRUE(::EVP_CipherUpdate(context, out.data(), &length, in.data(), std::ssize(in)));
  ::EVP_CIPHER_CTX_free(context);
  out.resize(length);
  return out;
}

// Returns void because ASSERT_TRUE can only leave a void function. Any earlier ukm is replaced.
void set_ukm(PKCS7_RECIP_INFO& info, const Bytes& ukm) {
  info.ukm.reset(::ASN1_OCTET_STRING_new());
  ASSERT_TRUE(::ASN1_OCTET_STRING_set(info.ukm.get(), ukm.data(), std::ssize(ukm)));
}

// Sends with the current form, then opens the result twice: with a KEK rebuilt from libcrypto's
// shared secret, and with the receiver under test. Sizes follow RFC 3217: a 24-byte CEK plus 8
// bytes of checksum and 8 of IV make 40, and a 32-byte GOST CEK grows by the same 16 to 48.
TEST(KeyAgreement, WrapsUnderTheKekOfTheSharedSecret) {
  const std::vector<std::tuple<const char*, EVP_PKEY*, const EVP_CIPHER*, Nid, std::string, int>> cases = {
      {"DSA, DES-EDE3-CBC", keys().dsa.get(), EVP_des_ede3_cbc(), Nid::des_ede3_wrap, des_ede3_wrap_algorithm,
       40},
      {"DSA, RUS-GAMMAR", keys().dsa.get(), EVP_rus_gfb(), Nid::gost_wrap, gost_wrap_algorithm, 48},
      {"ECR3410, RUS-GAMMAR", keys().ecr3410.get(), EVP_rus_gfb(), Nid::gost_wrap, gost_wrap_algorithm, 48},
      {"ECR3410, RUS-GAMMAR-CP", keys().ecr3410.get(), EVP_cp_gost28147_89_cfb(), Nid::gost28147_wrap,
       gost28147_wrap_algorithm, 48},
      {"ECR3410, ParamSetISO", keys().ecr3410.get(), EVP_tc26_gost28147_89_cfb(), Nid::gost28147_wrap,
       gost28147_wrap_algorithm, 48},
      {"ECR3410, DES-EDE3-CBC", keys().ecr3410.get(), EVP_des_ede3_cbc(), Nid::des_ede3_wrap,
       des_ede3_wrap_algorithm, 40},
  };
  for (const auto& [name, key, cipher, wrap, wrap_algorithm, encrypted_size] : cases) {
    for (const bool with_ukm : {false, true}) {
      SCOPED_TRACE(std::string{name} + (with_ukm ? ", ukm" : ""));
      const Owned<PKCS7_RECIP_INFO> info = recipient_for(key);
      // Has to be set before sending, because the encrypt call mixes it into the KEK.
      if (with_ukm) set_ukm(*info, Bytes(64, 0xa5));
      // Triple-DES needs the key with odd parity, since the wrap would otherwise alter its bytes
      // and the comparison below would fail.
      const Bytes& cek = cipher == EVP_des_ede3_cbc() ? des_cek : gost_cek;
      const Bytes encrypted = sent(PKCS7_cek_encrypt, *info, cek, cipher);
      EXPECT_EQ(std::ssize(encrypted), encrypted_size);
      // Stops the test here if either member is missing, as the lines below dereference both.
      ASSERT_TRUE(info->key_enc_algor->wrap && info->originator);
      EXPECT_EQ(der_of_algorithm(info->key_enc_algor->wrap.get()), wrap_algorithm);

      const bool dsa = key->type == Nid::dsa;
      EXPECT_EQ(der_of_algorithm(info->originator->algorithm.get()),
                dsa ? dh_public_number_algorithm : ecr3410_algorithm);
      // A DER INTEGER (read whole below), or the OCTET STRING of an uncompressed point of 256 bits.
      const std::string bits = to_hex(bytes_in(info->originator->public_key.get()));
      // 02 is the INTEGER tag. In 044104 the first 04 is the OCTET STRING tag, 41 its length of 65
      // = 1 + 32 + 32, and the last 04 marks an uncompressed point.
      EXPECT_EQ(bits.substr(0, dsa ? 2 : 6), dsa ? "02" : "044104");
      // The low three bits of the flags count the unused bits of a BIT STRING; a key made of whole
      // bytes leaves none.
      EXPECT_EQ(info->originator->public_key->flags & 0x07, 0);

      const Bytes zz = shared_secret(*info, key, PublicValueForm::integer);
      // The digest follows the recipient's key, SHA-1 for DSA and the GOST hash for ECR3410,
      // whatever the content cipher is.
      const Bytes kek = kek_of(dsa ? EVP_sha1() : EVP_rus_hash(), zz, wrap,
                               wrap == Nid::des_ede3_wrap ? 24 : 32, info->ukm.get());
      EXPECT_EQ(unwrapped(wrap, kek, encrypted), cek);
      EXPECT_EQ(received(PKCS7_cek_decrypt, *info, key), cek) << ::testing::PrintToString(take_errors());

      if (with_ukm) {  // The ukm is partyAInfo on both sides.
        // Without the ukm the receiver derives another KEK, and the wrap's checksum must turn that
        // into a refusal, not a wrong CEK. The errors run from the innermost call outwards, and
        // their middle number depends on the wrap: 121 for Triple-DES, 123 for the GOST ones.
        info->ukm = nullptr;
        EXPECT_EQ(received(PKCS7_cek_decrypt, *info, key), Bytes{});
        EXPECT_EQ(take_errors(), (Errors{{33, wrap == Nid::des_ede3_wrap ? 121 : 123, 128},
                                         {33, wrap == Nid::des_ede3_wrap ? 121 : 123, 33},
                                         {33, 115, 33}}));
      }
    }
  }
}

TEST(KeyAgreement, RefusesAContentCipherWithoutAWrap) {
  const Owned<PKCS7_RECIP_INFO> info = recipient_for(keys().ecr3410.get());
  Bytes out(cek_transport_room);
  EXPECT_EQ(PKCS7_cek_encrypt(out.data(), std::ssize(out), gost_cek.data(), 16, info.get(), EVP_rc2_cbc()),
            0);
  EXPECT_EQ(take_errors(), (Errors{{33, 114, 111}, {33, 114, 33}}));
  // The refusal comes before an originator key is stored, so the record is not left half filled.
  EXPECT_FALSE(info->originator);
}

// Makes an identifier with NULL parameters. X509_ALGOR_set0 takes ownership of the object, which
// is why it is released.
Owned<X509_ALGOR> algorithm(Nid nid) {
  Owned<X509_ALGOR> made{::X509_ALGOR_new()};
  EXPECT_TRUE(::X509_ALGOR_set0(made.get(), OBJ_nid2obj(nid).release(), V_ASN1_NULL, nullptr));
  return made;
}

// DER integers are signed, so a value with its top bit set gains a zero byte: 0x80 becomes 02 02
// 00 80. The bare form of the same value is just 80.
Bytes der_integer_of(const BIGNUM* y) {
  const Owned<ASN1_INTEGER> integer{::BN_to_ASN1_INTEGER(y, nullptr)};
  return from_hex(encoded(::i2d_ASN1_INTEGER, integer.get()));
}

Bytes bare(const BIGNUM* y) {
  Bytes bytes(BN_num_bytes(y));
  ::BN_bn2bin(y, bytes.data());
  // Zero has no significant bytes, so BN_num_bytes gives 0. It is sent as a single 00 to keep the
  // public value from being empty.
  return bytes.empty() ? Bytes{0} : bytes;
}

/// A version-3 RecipientInfo made by hand, as a sender that this system is not would make it.
Owned<PKCS7_RECIP_INFO> agreement_info(Nid originator, const Bytes& bits, Nid wrap, const Bytes& encrypted) {
  // `bits` and `encrypted` are taken as they are, unchecked, so a test can hand over values that a
  // proper sender would not produce.
  Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
  EXPECT_TRUE(::ASN1_INTEGER_set(info->version.get(), 3));
  info->key_enc_algor->algorithm = OBJ_nid2obj(Nid::esdh);
  info->key_enc_algor->wrap = algorithm(wrap);
  info->originator.reset(PKCS7_ORIGINATOR_new());
  info->originator->algorithm = algorithm(originator);
  // The cast is only for the older signature; the bytes are copied, not written.
  EXPECT_TRUE(::ASN1_BIT_STRING_set(info->originator->public_key.get(), const_cast<uint8_t*>(bits.data()),
                                    std::ssize(bits)));
  // States that no bits are unused. Without this flag an encoder would strip trailing zero bits
  // from the public value.
  info->originator->public_key->flags = ASN1_STRING_FLAG_BITS_LEFT;
  EXPECT_TRUE(::ASN1_OCTET_STRING_set(info->enc_key.get(), encrypted.data(), std::ssize(encrypted)));
  return info;
}

/// An envelope to the GOST R 34.10-94 key: y_e = a^e mod p, ZZ = y^e mod p, for the first e from a fixed
/// start whose ZZ begins with a zero byte, which the receiver must keep.
Owned<PKCS7_RECIP_INFO> r3410_info(bool legacy) {
  // Only the public members p, a and y are used: the envelope is made from the sender's side, and
  // the private value comes in when it is opened.
  const GOSTS& key = *key_in<GOSTS>(keys().r3410.get());
  const Owned<BN_CTX> context = new_number_context();
  const Owned<BIGNUM> e = number_from_hex("0123456789abcdef0123456789abcdef");
  const Owned<BIGNUM> y_e = new_number();
  const Owned<BIGNUM> zz_number = new_number();
  Bytes zz(BN_num_bytes(key.p.get()));
  // Adds one before the first try, so that try uses the start value plus one. The padded
  // conversion is what lets zz[0] be zero at all.
  do {
    EXPECT_TRUE(::BN_add_word(e.get(), 1));
    EXPECT_TRUE(::BN_mod_exp(zz_number.get(), key.y.get(), e.get(), key.p.get(), context.get()));
    EXPECT_GT(::BN_bn2binpad(zz_number.get(), zz.data(), std::ssize(zz)), 0);
  } while (zz[0] != 0);
  // Done after the loop, as the ephemeral public value is needed only for the e that was kept.
  EXPECT_TRUE(::BN_mod_exp(y_e.get(), key.a.get(), e.get(), key.p.get(), context.get()));
  if (legacy) {  // SHA-1, and DES-EDE3-CBC straight.
    // The legacy KEK takes no ukm and is always 24 bytes. The 32-byte CEK is four DES blocks, so
    // it is encrypted without padding and without a checksum.
    const Bytes kek = kek_of(EVP_sha1(), zz, Nid::des_ede3_wrap, 24, nullptr);
    return agreement_info(Nid::dh_public_number, bare(y_e.get()), Nid::des_ede3_wrap,
                          libcrypto_des_ede3(kek, gost_cek, true));
  }
  const Bytes kek = kek_of(EVP_rus_hash(), zz, Nid::gost_wrap, 32, nullptr);
  // Exactly the room needed: 32 bytes of CEK and 16 of overhead.
  Bytes wrapped(48);
  int capacity = std::ssize(wrapped);
  EXPECT_EQ(CMS_gost_wrap(kek.data(), gost_cek.data(), 32, wrapped.data(), &capacity, EVP_rus_gfb()), 1);
  return agreement_info(Nid::r3410, der_integer_of(y_e.get()), Nid::gost_wrap, wrapped);
}

// Both forms go through r3410_info(), so a receiver that stripped the leading zero of ZZ would
// derive the wrong KEK and fail here.
TEST(KeyAgreement, OpensForAGostR341094Key) {
  // No recipient of such a key is ever added, but envelopes for one still open.
  EXPECT_EQ(received(PKCS7_cek_decrypt, *r3410_info(false), keys().r3410.get()), gost_cek)
      << ::testing::PrintToString(take_errors());
  EXPECT_EQ(received(PKCS7_legacy_cek_decrypt, *r3410_info(true), keys().r3410.get()), gost_cek)
      << ::testing::PrintToString(take_errors());
}

// Tries four bad public values on two kinds of key in both forms. Each has to end in reason 120,
// raised by the check of the value itself.
TEST(KeyAgreement, RefusesAPeerValueOutsideTheSubgroup) {
  // RFC 2631, 2.1.5: p - 1 has order 2, so y^x would give away x mod 2; the others are out of range.
  for (EVP_PKEY* key : {keys().dsa.get(), keys().r3410.get()}) {
    const BIGNUM* p = key->type == Nid::dsa ? ::DSA_get0_p(key_in<DSA>(key)) : key_in<GOSTS>(key)->p.get();
    std::vector<std::pair<const char*, Owned<BIGNUM>>> values;
    values.emplace_back("0", new_number(0));
    values.emplace_back("1", new_number(1));
    values.emplace_back("p - 1", copy_of(p));
    // Works on the entry just added, so it has to run before "p" is appended.
    ASSERT_TRUE(::BN_sub_word(values.back().second.get(), 1));
    values.emplace_back("p", copy_of(p));
    for (const auto& [name, value] : values) {
      const BIGNUM* y = value.get();
      for (const bool legacy : {false, true}) {
        SCOPED_TRACE(std::to_string(number_of(key->type)) + (legacy ? " legacy, y = " : ", y = ") + name);
        // The GOST key has its own identifier only in the current form; the legacy form names it
        // dh_public_number, as for DSA.
        const Nid originator = legacy || key->type == Nid::dsa ? Nid::dh_public_number : Nid::r3410;
        // The encrypted key is filler of a fitting length, 32 bytes for the legacy form and 48 for
        // the current one. It is never a valid wrap, so only the expected reason shows that the
        // public value was what stopped the receiver.
        const Owned<PKCS7_RECIP_INFO> info =
            agreement_info(originator, legacy ? bare(y) : der_integer_of(y),
                           legacy ? Nid::des_ede3_wrap : Nid::gost_wrap, Bytes(legacy ? 32 : 48, 1));
        EXPECT_EQ(received(legacy ? PKCS7_legacy_cek_decrypt : PKCS7_cek_decrypt, *info, key), Bytes{});
        EXPECT_EQ(take_errors(), (Errors{{33, 115, 120}, {33, 115, 33}}));
      }
    }
  }
}

TEST(KeyAgreement, RefusesWhatIsMissingOrDoesNotFit) {
  // A refusal leaves two entries with the same first two numbers: the specific reason, then the
  // general 33 on top.
  const auto refused = [](int reason) { return Errors{{33, 115, reason}, {33, 115, 33}}; };
  // Pairs the expected errors with one change to a good record. A missing originator and a version
  // other than 3 share reason 122, while a missing wrap and an unsupported one are told apart as
  // 123 and 125.
  const std::vector<std::pair<Errors, std::function<void(PKCS7_RECIP_INFO&)>>> cases = {
      {refused(122), [](PKCS7_RECIP_INFO& info) { info.originator = nullptr; }},
      {refused(122), [](PKCS7_RECIP_INFO& info) { ::ASN1_INTEGER_set(info.version.get(), 2); }},
      {refused(122),  // A wrapped key read as the pseudo form.
       [](PKCS7_RECIP_INFO& info) { ::ASN1_INTEGER_set(info.version.get(), 0); }},
      {refused(123), [](PKCS7_RECIP_INFO& info) { info.key_enc_algor->wrap = nullptr; }},
      {refused(125), [](PKCS7_RECIP_INFO& info) { info.key_enc_algor->wrap = algorithm(Nid::rc2_wrap); }},
      {refused(118), [](PKCS7_RECIP_INFO& info) { info.originator->algorithm = algorithm(Nid::ecr3410); }},
      {refused(33),
       [](PKCS7_RECIP_INFO& info) {  // An OCTET STRING where the INTEGER belongs.
         const uint8_t octets[] = {0x04, 0x01, 0x02};
         ::ASN1_BIT_STRING_set(info.originator->public_key.get(), const_cast<uint8_t*>(octets), 3);
       }},
  };
  for (const auto& [errors, spoil] : cases) {
    SCOPED_TRACE(::testing::PrintToString(errors));
    // Made anew for each case, since the change spoils the record for good.
    const Owned<PKCS7_RECIP_INFO> info = recipient_for(keys().dsa.get());
    // Sending properly first ties the refusal to the one member changed next.
    sent(PKCS7_cek_encrypt, *info, des_cek, EVP_des_ede3_cbc());
    spoil(*info);
    EXPECT_EQ(received(PKCS7_cek_decrypt, *info, keys().dsa.get()), Bytes{});
    EXPECT_EQ(take_errors(), errors);
  }
}

// Encodes a finished agreement as a pseudo record and puts it where a key transport keeps its
// encrypted key. The receiver has to see the nesting and carry out the agreement inside.
TEST(KeyAgreement, OpensThePseudoFormInAKeyTransport) {
  for (EVP_PKEY* key : {keys().dsa.get(), keys().ecr3410.get()}) {
    SCOPED_TRACE(number_of(key->type));
    const Owned<PKCS7_RECIP_INFO> agreement = recipient_for(key);
    sent(PKCS7_cek_encrypt, *agreement, gost_cek, EVP_rus_gfb());
    // SEQUENCE { version 3, originator [0], algorithm with its wrap, encryptedKey }, as the key of a
    // version-0 entry.
    const std::string pseudo = encoded(i2d_PKCS7_pseudo_KARI, agreement.get());
    // Counted in hex digits: a short header such as 30 7f takes 4, while 30 81 c8, needed from 128
    // bytes of body on, takes 6.
    const size_t header = pseudo.substr(2, 2) == "81" ? 6 : 4;
    // Skipping the length leaves the SEQUENCE tag followed by the INTEGER 3, the version of the
    // inner record.
    ASSERT_EQ(pseudo.substr(0, 2) + pseudo.substr(header, 6), "30020103");
    // Version 0 and the key's own type make the outer entry look like a key transport.
    const Owned<PKCS7_RECIP_INFO> transport = recipient_for(key, 0, number_of(key->type));
    const Bytes der = from_hex(pseudo);
    ASSERT_TRUE(::ASN1_OCTET_STRING_set(transport->enc_key.get(), der.data(), std::ssize(der)));
    EXPECT_EQ(received(PKCS7_cek_decrypt, *transport, key), gost_cek)
        << ::testing::PrintToString(take_errors());
  }
}

// Covers the legacy form from sending to opening. For the agreements, the KEK is also rebuilt
// independently and compared, as in the test of the current form.
TEST(LegacyKeyAgreement, OpensWhatItSends) {
  struct Case {
    EVP_PKEY* key;
    const EVP_CIPHER* cipher;
    Nid wrap;  ///< undef for the key transports.
  };
  // DSA wraps under Triple-DES even for a GOST content cipher, whereas ECR3410 picks the wrap that
  // goes with the cipher.
  const std::vector<Case> cases = {
      {keys().rsa.get(), EVP_des_ede3_cbc(), Nid::undef},
      {keys().cryptopro.get(), EVP_cp_gost28147_89_cfb(), Nid::undef},
      {keys().dsa.get(), EVP_des_ede3_cbc(), Nid::des_ede3_wrap},
      {keys().dsa.get(), EVP_rus_gfb(), Nid::des_ede3_wrap},
      {keys().ecr3410.get(), EVP_rus_gfb(), Nid::gost_wrap},
      {keys().ecr3410.get(), EVP_des_ede3_cbc(), Nid::des_ede3_wrap},
      {keys().ecr3410.get(), EVP_cp_gost28147_89_cfb(), Nid::gost28147_wrap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(number_of(c.key->type)) + ", " + OBJ_nid2sn(c.cipher->nid));
    const Owned<PKCS7_RECIP_INFO> info = recipient_for(c.key);
    // Set by hand, since recipient_for() does not choose a variant.
    info->variant = RecipientVariant::legacy;
    if (c.wrap != Nid::undef) set_ukm(*info, Bytes(64, 0x5a));  // Which the legacy form leaves out.
    const Bytes& cek = c.cipher == EVP_des_ede3_cbc() ? des_cek : gost_cek;
    const Bytes encrypted = sent(PKCS7_legacy_cek_encrypt, *info, cek, c.cipher);
    EXPECT_EQ(received(PKCS7_legacy_cek_decrypt, *info, c.key), cek)
        << ::testing::PrintToString(take_errors());
    // A key transport has no wrap and no originator key, so the round trip above is all there is
    // to check.
    if (c.wrap == Nid::undef) continue;

    ASSERT_TRUE(info->key_enc_algor->wrap && info->originator);
    const std::map<Nid, std::string> wrap_algorithms = {{Nid::des_ede3_wrap, des_ede3_wrap_algorithm},
                                                        {Nid::gost_wrap, gost_wrap_algorithm},
                                                        {Nid::gost28147_wrap, gost28147_wrap_algorithm}};
    EXPECT_EQ(der_of_algorithm(info->key_enc_algor->wrap.get()), wrap_algorithms.at(c.wrap));
    if (c.key->type == Nid::dsa) {  // The bare value, and the CEK straight under DES-EDE3-CBC.
      EXPECT_EQ(der_of_algorithm(info->originator->algorithm.get()), dh_public_number_algorithm);
      // The ukm is passed as null although the record holds one. The CEK comes out right only if
      // the sender ignored it.
      const Bytes kek =
          kek_of(EVP_sha1(), shared_secret(*info, c.key, PublicValueForm::bare), c.wrap, 24, nullptr);
      // There is no checksum in this form, so the comparison with the CEK is the only proof that
      // the KEK is right.
      EXPECT_EQ(libcrypto_des_ede3(kek, encrypted, false), cek);
    } else {
      EXPECT_EQ(der_of_algorithm(info->originator->algorithm.get()), ecr3410_algorithm);
      // The point is encoded as in the current form, and shared_secret() ignores the form for
      // ECR3410 anyway.
      const Bytes kek = kek_of(EVP_rus_hash(), shared_secret(*info, c.key, PublicValueForm::integer), c.wrap,
                               c.wrap == Nid::des_ede3_wrap ? 24 : 32, nullptr);
      EXPECT_EQ(unwrapped(c.wrap, kek, encrypted), cek);
    }
  }
}

// Both cases use the same cipher. The first stops at the key with 118 and the second, whose key is
// accepted, at the cipher with 111, so the key is judged first. The current form does take the
// second pair.
TEST(LegacyKeyAgreement, RefusesTheKeysAndCiphersItNeverKnew) {
  const std::vector<std::tuple<EVP_PKEY*, const EVP_CIPHER*, int>> cases = {
      {keys().tc26.get(), EVP_tc26_gost28147_89_cfb(), 118},
      {keys().ecr3410.get(), EVP_tc26_gost28147_89_cfb(), 111},
  };
  for (const auto& [key, cipher, reason] : cases) {
    SCOPED_TRACE(reason);
    const Owned<PKCS7_RECIP_INFO> info = recipient_for(key);
    Bytes out(cek_transport_room);
    EXPECT_EQ(PKCS7_legacy_cek_encrypt(out.data(), std::ssize(out), gost_cek.data(), 32, info.get(), cipher),
              0);
    EXPECT_EQ(take_errors(), (Errors{{33, 114, reason}, {33, 114, 33}}));
  }
}

}  // namespace
}  // namespace tarnwell
