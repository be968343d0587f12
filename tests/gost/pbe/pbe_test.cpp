/*
 * Checks password-based key derivation and the encryption of PKCS #8 keys against known answers,
 * the openssl command and pinned outputs. Some tests build a scheme, pass a key through encrypted
 * and decrypted, and compare hexadecimal strings; others write the DER of a scheme by hand to see
 * which parameters are refused and with what error. Setting up a scheme may draw a salt and an IV,
 * so a random source has to be in scope while that happens.
 */
#include <gtest/gtest.h>

#include "frame/encoding/stream.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"
#include "gost/pbe/pkcs8.h"
#include "support/ecgost.h"
#include "support/key_records.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

/// Not ASCII, so that its way into a BMPString counts.
const std::string password = "pass-\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";
const Bytes salt = from_hex("0102030405060708");

// Keys, encrypted or not, are in hexadecimal here, and a failure gives an empty one.

std::string encrypted(X509_ALGOR* new_scheme, const std::string& key) {
  // Takes ownership of new_scheme: the temporary Owned frees it at the end of the statement, so a
  // caller that holds an Owned has to release it first.
  const Owned<X509_SIG> result{PKCS8_encrypt(Owned<X509_ALGOR>{new_scheme}.get(), bytes_of(password),
                                             decoded(d2i_PKCS8_PRIV_KEY_INFO, key).get())};
  return to_hex(der_of(::i2d_X509_SIG, result.get()));
}

std::string decrypted(const std::string& key, const std::string& with = password) {
  const Owned<PKCS8_PRIV_KEY_INFO> info{PKCS8_decrypt(decoded(::d2i_X509_SIG, key).get(), bytes_of(with))};
  return encoded(i2d_PKCS8_PRIV_KEY_INFO, info.get());
}

std::string openssl_pkcs8(const std::string& options, const std::string& key) {
  return openssl("pkcs8 -topk8 -inform DER -outform DER " + options, key);
}

// Our code decrypts what openssl encrypted, then the other way round. new_scheme and options have
// to name the same algorithm, as options reach only the encrypting command; for decryption the
// scheme is read from the data.
void expect_both_ways(X509_ALGOR* new_scheme, const std::string& options, const std::string& key,
                      const std::string& algorithms = "-provider default -provider legacy") {
  SCOPED_TRACE(options);
  const std::string theirs = openssl_pkcs8(algorithms + " -passout pass:" + password + ' ' + options, key);
  EXPECT_EQ(decrypted(theirs), key);
  EXPECT_EQ(decrypted(theirs, "wrong"), "");
  EXPECT_EQ(openssl("pkcs8 -inform DER " + algorithms + " -passin pass:" + password +
                        " | openssl pkcs8 -topk8 -nocrypt -outform DER",
                    encrypted(new_scheme, key)),
            key);
}

TEST(PasswordKdf, Pbkdf2GivesThePublishedKeys) {
  const std::pair<const char*, const EVP_MD*> sections[] = {
      {"pbkdf2-hmac-sha1", EVP_sha1()},
      {"pbkdf2-hmac-gostr3411-94", EVP_cp_r3411_94_invert()},
      {"pbkdf2-hmac-streebog512", EVP_tc26_gost3411_2012_512()}};
  for (const auto& [section, digest] : sections) {
    for (const KnownAnswer& answer : known_answers("key-wrap.txt", section)) {
      Bytes key(answer.bytes("dk").size());
      EXPECT_TRUE(
          pbkdf2({digest, answer.bytes("salt"), answer.number("iterations")}, answer.bytes("password"), key));
      EXPECT_EQ(key, answer.bytes("dk")) << answer.where;
    }
  }
}

TEST(PasswordKdf, Pkcs12GivesThePeersKeysAndIvs) {
  const std::pair<const char*, const EVP_MD*> sections[] = {
      {"pkcs12-kdf-sha1", EVP_sha1()}, {"pkcs12-kdf-gostr3411-94", EVP_cp_r3411_94_invert()}};
  for (const auto& [section, digest] : sections) {
    const KnownAnswer answer = known_answers("key-wrap.txt", section).front();
    for (const auto& [name, purpose] : {std::pair{"key", Pkcs12Purpose::key}, {"iv", Pkcs12Purpose::iv}}) {
      Bytes output(answer.bytes(name).size());
      EXPECT_TRUE(pkcs12_kdf({digest, answer.bytes("salt"), answer.number("iterations")},
                             bytes_of("password"), purpose, output));
      EXPECT_EQ(output, answer.bytes(name)) << answer.where;
    }
  }

  // SHA-1 gives 20 bytes, so 50 need three blocks, the last cut to 10. An empty password still
  // counts as the two zero bytes that end a BMPString, which is what hexpass:0000 hands to
  // openssl; id:3 is the MAC purpose.
  Bytes mac_key(50);
  EXPECT_TRUE(pkcs12_kdf({EVP_sha1(), salt, 3}, {}, Pkcs12Purpose::mac, mac_key));
  EXPECT_EQ(to_hex(mac_key),
            openssl("kdf -binary -keylen 50 -kdfopt digest:SHA1 -kdfopt hexpass:0000 -kdfopt id:3 "
                    "-kdfopt iter:3 -kdfopt hexsalt:" +
                    to_hex(salt) + " PKCS12KDF"));
}

TEST(EncryptedPkcs8, PassesToAndFromOpenSslUnderPbes1AndThePkcs12Schemes) {
  const auto random = ample_random();
  const std::string keys[] = {standard_pkcs8(6), standard_pkcs8(116)};
  for (const int scheme : {10, 68, 169, 170, 144, 145, 146, 147, 148, 149}) {
    // The keys are shared out by the parity of the scheme number: 68 takes the first, 169 the
    // second. A count of 0 and a null salt ask for the default and a random one.
    expect_both_ways(PKCS5_pbe_set(Nid{scheme}, 0, nullptr, 0), std::string{"-v1 "} + OBJ_nid2sn(Nid{scheme}),
                     keys[scheme % 2]);
  }
}

TEST(EncryptedPkcs8, PassesToAndFromOpenSslAndTheEngineUnderPbes2) {
  const auto random = ample_random();
  for (const std::string& key : {standard_pkcs8(6), standard_pkcs8(116)}) {
    const std::pair<const EVP_CIPHER*, std::string> ciphers[] = {
        {EVP_des_ede3_cbc(), "des3"},
        {EVP_rc2_40_cbc(), "rc2-40-cbc"},
        {EVP_get_cipherbynid(Nid::aes_256_cbc), "aes256"}};
    for (const auto& [cipher, name] : ciphers) {
      // The PRF has to be named for openssl, whose own default our side refuses. The null PRF on
      // our side stands for HMAC with SHA-1.
      expect_both_ways(PKCS5_pbe2_set(cipher, nullptr, 0, nullptr, 0), "-v2prf hmacWithSHA1 -v2 " + name,
                       key);
    }
  }

  // This key is long enough for the cipher to mesh its own.
  const std::string long_key = openssl("genrsa 2048 | openssl pkcs8 -topk8 -nocrypt -outform DER");
  expect_both_ways(PKCS5_pbe2_set(EVP_cp_gost28147_89_cfb(), EVP_sha1(), 0, nullptr, 0),
                   "-v2prf hmacWithSHA1 -v2 gost89", long_key, "-engine gost");
}

TEST(EncryptedPkcs8, OpenSslsDefaultPrfIsRefused) {
  const std::string theirs = openssl_pkcs8("-passout pass:" + password, standard_pkcs8(6));
  EXPECT_EQ(decrypted(theirs), "");
  EXPECT_EQ(take_errors().front(), (std::array{6, 116, 123}));
}

// derivation holds just the parameters of the key derivation function, whose identifier comes from
// function, while encryption has to bring its own identifier along with its parameters.
std::string pbes2(const std::string& derivation, const std::string& encryption, int function = 69) {
  return sequence(oid(161) + sequence(sequence(oid(function) + derivation) + sequence(encryption)));
}

TEST(PbeSchemes, Pbes2ParametersHaveTheirDefaults) {
  const auto written = [](const EVP_CIPHER* cipher, const EVP_MD* prf) {
    // The expected strings have the 11 bytes in the IV and the 22 bytes in the salt, so the IV has
    // to be drawn first.
    const ScriptedRandom random{from_hex("11111111111111112222222222222222")};
    return to_hex(
        der_of(::i2d_X509_ALGOR, Owned<X509_ALGOR>{PKCS5_pbe2_set(cipher, prf, -5, nullptr, 0)}.get()));
  };
  const std::string iv = "04081111111111111111";
  // Eight salt bytes and the integer 0x0800: the count of -5 passed above turns into the default
  // of 2048.
  const std::string start = "0408222222222222222202020800";
  EXPECT_EQ(written(EVP_rus_gfb(), EVP_rus_hash()),
            pbes2(sequence(start + sequence(oid(180) + "0500")), oid(174) + iv));
  EXPECT_EQ(written(EVP_rus_gfb(), EVP_cp_r3411_94()), pbes2(sequence(start), oid(174) + iv));
  // RC2 has no fixed key length, so the length of 16 is written out as 020110. 02013a before the
  // IV is 58, the number by which RC2 parameters mean 128 effective bits.
  EXPECT_EQ(written(EVP_rc2_cbc(), nullptr),
            pbes2(sequence(start + "020110"), oid(37) + sequence("02013a" + iv)));

  EXPECT_EQ(written(EVP_cp_gost28147_89_ofb(), nullptr), "");
  EXPECT_EQ(take_errors(), (Errors{{13, 281, 115}}));
  // No random source is in scope, and the given salt does not help, because the IV still has to be
  // drawn.
  EXPECT_EQ(PKCS5_pbe2_set(EVP_rus_gfb(), nullptr, 0, salt.data(), 8), nullptr);
  EXPECT_EQ(take_errors().back(), (std::array{13, 281, 69}));
}

TEST(PbeSchemes, HostileParametersAreRefusedWithTheirReason) {
  const std::string gost = oid(174) + tlv("04", to_hex(salt));
  const std::string sound = sequence("0401aa020101");
  // Two integers would look right if cut to 32 bits: 0100000020 would become 32, the length of a
  // GOST key, and 0100000001 a count of 1, so the full value has to be checked. A count of
  // 2147483647 is refused before it can keep the derivation busy. The IV of 80 digits is 40 bytes,
  // too long for the cipher.
  const std::pair<std::string, std::array<int, 3>> cases[] = {
      {sequence(oid(161)), {6, 116, 104}},
      {sequence(oid(161) + "0500"), {6, 116, 104}},
      {pbes2(sound, gost, 162), {6, 116, 121}},
      {pbes2(sound, oid(64)), {6, 116, 119}},
      {pbes2(sound, oid(174)), {6, 116, 103}},
      {pbes2(sound, oid(174) + tlv("04", std::string(80, 'a'))), {6, 116, 103}},
      {pbes2("0500", gost), {6, 116, 104}},
      {pbes2(sequence("0401aa020101020110"), gost), {6, 116, 120}},
      {pbes2(sequence("0401aa02010102050100000020"), gost), {6, 116, 120}},
      {pbes2(sequence("0401aa020101" + sequence(oid(64))), gost), {6, 116, 123}},
      {pbes2(sequence(sequence(oid(64)) + "020101"), gost), {6, 116, 125}},
      {pbes2(sequence("0401aa0201ff"), gost), {6, 116, 104}},
      {pbes2(sequence("0401aa02050100000001"), gost), {6, 116, 104}},
      {pbes2(sequence("0401aa020100"), gost), {6, 117, 118}},
      {pbes2(sequence("0401aa02047fffffff"), gost), {6, 117, 118}},
      {sequence(oid(179) + sequence("0401aa02047fffffff")), {35, 120, 107}},
      {sequence(oid(146)), {35, 120, 101}},
      {sequence(oid(10) + sequence("0401aa")), {6, 115, 104}},
      {sequence(oid(9) + sound), {6, 117, 117}},
  };
  for (const auto& [scheme, entry] : cases) {
    EXPECT_EQ(PKCS12_pbe_crypt(decoded(::d2i_X509_ALGOR, scheme).get(), {}, salt, CipherDirection::decrypt),
              nullptr);
    EXPECT_EQ(take_errors().front(), entry) << scheme;
  }
}

// No peer has these three schemes, so their output, checked by a separate computation, is pinned: stored keys
// depend on it.
TEST(PbeSchemes, OurGostSchemesKeepTheirOutputAndTheirKeys) {
  const std::string start = tlv("04", to_hex(salt)) + "02020800";
  const std::pair<std::string, std::string> samples[] = {
      {sequence(oid(179) + sequence(start)), "55399112fc86e223547bc892431daadc90c55da4"},
      {sequence(oid(331) + sequence(start)), "c2fb12923f18ba398d8b2443b083bf6ab72beccd"},
      {pbes2(sequence(start + sequence(oid(180) + "0500")), oid(174) + "04081111111111111111"),
       "1887f158d76ba73658d52b14f5ca59b34002b9dd"},
  };
  for (const auto& [scheme, ciphertext] : samples) {
    EXPECT_EQ(to_hex(taken(PKCS12_pbe_crypt(decoded(::d2i_X509_ALGOR, scheme).get(), bytes_of("password"),
                                            bytes_of("twenty bytes of text"), CipherDirection::encrypt))),
              ciphertext);
    for (const int type : {177, 181, 389}) {
      const std::string key = pkcs8_of(gost_record(type).get());
      const std::string stored = encrypted(decoded(::d2i_X509_ALGOR, scheme).release(), key);
      EXPECT_EQ(decrypted(stored), key);
      // The ciphertexts above are as long as their text, so there is no padding to fail under a
      // wrong password. It shows only when the result does not parse as a key, hence the single
      // error.
      EXPECT_EQ(decrypted(stored, "wrong"), "");
      EXPECT_EQ(take_errors(), (Errors{{35, 106, 101}}));
    }
  }
}

}  // namespace
}  // namespace tarnwell
