// Content under a password or a key: content keys from passwords against `openssl kdf`, encryptedData both
// ways with `openssl cms`, digestedData, bytes under a password, and a PSE whose masks are under one.
#include <gtest/gtest.h>

#include "frame/upcalls.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/hmac.h"
#include "gost/pbe/kdf.h"
#include "keystore/pse/context.h"
#include "keystore/random/pse_rand.h"
#include "messages/cms/algorithms.h"
#include "support/child.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/pse.h"
#include "support/pse_directory.h"
#include "support/scratch.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// Several tests find the word "password" in a message and flip a bit of it, so the text must keep
// that word. It must hold no zero byte either, because it is also sealed with a length of 0, and
// it must still come back whole.
const std::string plain = "Under a password since the first of the month; thirty-three bytes and more.\n";

/// "Пароль" in KOI8-R, the input character set until a caller changes it, and in UTF-8.
const std::string koi8_password = "\xF0\xC1\xD2\xCF\xCC\xD8";
// Twelve bytes against six for the same letters, so a password that is converted and one that is
// taken as it stands give different keys.
const std::string utf8_password = "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";

// The result is a copy, so callers may pass the pointer of a temporary Owned that dies at the end
// of the expression. The "(null)" keeps a failed call apart from an empty buffer when two results
// are compared.
std::string text(const BUFFER* buffer) { return buffer == nullptr ? "(null)" : std::string{buffer->text()}; }

std::string hex_of(const BUFFER* buffer) { return buffer == nullptr ? "(null)" : to_hex(buffer->bytes()); }

/// What `CMS_passwd2key` gives, in hexadecimal, with the key length it reports.
std::pair<std::string, int> key_of(Nid cipher, const std::string& password, int iterations, int length = -2) {
  // Room for more than the longest key checked here, which is 32 bytes; what is shown is cut to
  // the length that the call reports.
  uint8_t key[64] = {};
  int key_length = 0;
  // The default of -2 stands for the password's own size. 0 could not serve for that, since
  // CMS_passwd2key gives it a meaning of its own and one case below has to pass it through.
  const int given = length == -2 ? static_cast<int>(password.size()) : length;
  // A refusal gives an empty key of length 0, which no expected key equals, so the comparison in
  // the caller fails there.
  if (!CMS_passwd2key(cipher, password.c_str(), given, key, &key_length, iterations)) return {"", 0};
  return {to_hex({key, static_cast<size_t>(key_length)}), key_length};
}

// The password goes into the command line unquoted, so it has to be a plain word with no spaces or
// shell characters.
std::string openssl_pbkdf2(const std::string& password, int iterations, int length) {
  const std::string key = output_of(
      "openssl kdf -keylen " + std::to_string(length) + " -kdfopt digest:SHA1 -kdfopt pass:" + password +
      " -kdfopt hexsalt:0000000000000000 -kdfopt iter:" + std::to_string(iterations) + " PBKDF2");
  std::string hex;
  for (const char c : key) {
    // OpenSSL prints the key in upper case with colons and a line end. Dropping what is no hex
    // digit and lowering the rest turns "AB:0C" into "ab0c", the form that to_hex gives.
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
  }
  return hex;
}

TEST(PasswordKey, IsSha1Pbkdf2WithAZeroSaltAsOpenSslDerivesIt) {
  const struct {
    Nid cipher;
    int iterations;
    // The count that OpenSSL is told. It differs from the one above where that is 0 or -1, both of
    // which stand for 2048 here.
    int openssl_iterations;
    // Bytes of key the cipher takes: 24 for triple DES, 16 for AES-128. SHA-1 gives 20 at a time,
    // so the first needs a second block cut short and the other only part of one.
    int length;
  } cases[] = {{Nid::des_ede3_cbc, 0, 2048, 24},
               {Nid::des_ede3_cbc, -1, 2048, 24},
               {Nid::des_ede3_cbc, 2048, 2048, 24},
               {Nid::des_ede3_cbc, 1, 1, 24},
               {Nid::aes_128_cbc, 1000, 1000, 16}};
  for (const auto& [cipher, iterations, openssl_iterations, length] : cases) {
    SCOPED_TRACE(std::to_string(number_of(cipher)) + ", " + std::to_string(iterations));
    const auto [key, key_length] = key_of(cipher, "password", iterations);
    EXPECT_EQ(key_length, length);
    EXPECT_EQ(key, openssl_pbkdf2("password", openssl_iterations, length));
    // A length of 0 takes the text up to its zero byte.
    EXPECT_EQ(key_of(cipher, "password", iterations, 0).first, key);
  }
}

/// HMAC over the reversed GOST R 34.11-94 of our S-box, which no other tool has: RFC 8018's F for the first
/// block, computed here over the HMAC interface alone.
std::string gost_pbkdf2_first_block(const std::string& password, int iterations) {
  // The key wanted is 32 bytes, exactly one HMAC output, so the function F for block 1 is the
  // whole derived key and no further block is needed.
  HMAC_CTX context;
  Bytes u = from_hex("000000000000000000000001");  // The zero salt, then INT(1).
  // The running XOR starts at zero, so the first round leaves U1 in it. With 3 iterations it ends
  // as U1 ^ U2 ^ U3.
  Bytes t(32);
  for (int i = 0; i < iterations; ++i) {
    Bytes next(32);
    // Every round is a new HMAC under the password. Only the input changes: twelve bytes of salt
    // and counter first, then the 32 bytes of the round before.
    HMAC_Init(&context, password.data(), static_cast<int>(password.size()), EVP_rus_hash());
    HMAC_Update(&context, u.data(), u.size());
    HMAC_Final(&context, next.data(), nullptr);
    for (size_t j = 0; j < t.size(); ++j) t[j] ^= next[j];
    // The next round hashes this round's output, not the XOR so far; feeding it `t` would give
    // another function.
    u = next;
  }
  return to_hex(t);
}

TEST(PasswordKey, IsGostHmacPbkdf2ForTheGostCipherAlone) {
  // A count of 0 again means 2048, as the next two comparisons show, one against the computation
  // above and one against the count given outright.
  const auto [key, key_length] = key_of(Nid::rus_gammar, "password", 0);
  EXPECT_EQ(key_length, 32);
  EXPECT_EQ(key, gost_pbkdf2_first_block("password", 2048));
  EXPECT_EQ(key_of(Nid::rus_gammar, "password", 2048).first, key);
  EXPECT_EQ(key_of(Nid::rus_gammar, "password", 3).first, gost_pbkdf2_first_block("password", 3));
  // Stored mask files are opened with this key: it must never change.
  EXPECT_EQ(key.size(), 64U);
  // Forty digits are 20 bytes, one full SHA-1 block. If the GOST cipher fell back to the SHA-1
  // derivation of the other ciphers, these would be equal.
  EXPECT_NE(key.substr(0, 40), openssl_pbkdf2("password", 2048, 20));
}

TEST(PasswordKey, RefusesWhatItCannotDerive) {
  uint8_t key[64];
  int length = 0;
  // Each refusal is followed at once by take_errors, so the exact list that is compared belongs to
  // that call alone. The four causes all leave the same two entries.
  EXPECT_EQ(CMS_passwd2key(Nid::des_ede3_cbc, nullptr, 4, key, &length, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 145, 12}, {33, 145, 33}}));
  EXPECT_EQ(CMS_passwd2key(Nid::des_ede3_cbc, "pass", 4, nullptr, &length, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 145, 12}, {33, 145, 33}}));
  // A digest where a cipher is expected: there is no key length to derive for.
  EXPECT_EQ(CMS_passwd2key(Nid::sha1, "pass", 4, key, &length, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 145, 12}, {33, 145, 33}}));
  // One above the limit, the smallest count that has to be refused.
  EXPECT_EQ(CMS_passwd2key(Nid::des_ede3_cbc, "pass", 4, key, &length, max_iterations + 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 145, 12}, {33, 145, 33}}));
}

// encryptedData

const std::string des_key = "0123456789abcdeffedcba98765432100011223344556677";

/// An encryptedData of `plain` under the key, fed in odd pieces, in DER.
std::string encrypted_data(Nid cipher, const Bytes& key) {
  // The scripted generator has to live until CMS_final is done; it fixes the IV, so the same key
  // gives the same message on every run.
  const ScriptedRandom generator = ample_random();
  const Owned<CMS> cms{CMS_new()};
  // Type, cipher and key are settled before the first byte of content goes in.
  EXPECT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_encrypted, CmsFlag::none), 1);
  EXPECT_EQ(CMS_set_cipher(cms.get(), cipher), 1);
  EXPECT_EQ(CMS_encrypted_set_key(cms.get(), key.data(), static_cast<int>(key.size())), 1);
  // The pieces are 7, 12, 17, 22 and the last 18 of the 76 bytes, so their ends fall inside cipher
  // blocks. The position moves on by the old piece before the piece grows; the other order would
  // skip bytes.
  for (size_t at = 0, piece = 7; at < plain.size(); at += piece, piece += 5) {
    EXPECT_EQ(CMS_update(cms.get(), plain.data() + at, static_cast<int>(std::min(piece, plain.size() - at))),
              1);
  }
  EXPECT_EQ(CMS_final(cms.get()), 1);
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  return der ? std::string{der->text()} : "";
}

/// The content of a parsed encryptedData opened under the key, or "(null)".
std::string opened(const std::string& der, const Bytes& key) {
  const Owned<CMS> cms{CMS_new()};
  CMS_update(cms.get(), der.data(), static_cast<int>(der.size()));
  // The result of the parse is not looked at above. A message that is not taken as encryptedData
  // is caught here and gets an answer of its own, so that it does not pass for a wrong key.
  if (CMS_get_type(cms.get()) != Nid::pkcs7_encrypted) return "(not encryptedData)";
  // The key must be set before the content can be decrypted. If it is refused, the decryption is
  // not tried.
  if (!CMS_encrypted_set_key(cms.get(), key.data(), static_cast<int>(key.size())) ||
      !CMS_decrypt_encrypted(cms.get())) {
    return "(null)";
  }
  const Owned<BUFFER> content{CMS_get_content(cms.get())};
  return text(content.get());
}

TEST(EncryptedData, OpensInOpenSslUnderTripleDesWithAShortKeyPaddedWithZeros) {
  const ScratchDirectory scratch;
  // In the second pair our side gets 16 bytes, while OpenSSL gets the same 16 and eight zero
  // bytes: 32 digits and 16 zeros make the 48 of a full key. A short key filled up in another way,
  // say by repeating its first eight bytes, would not open there.
  const std::pair<Bytes, std::string> keys[] = {
      {from_hex(des_key), des_key},
      {from_hex(des_key.substr(0, 32)), des_key.substr(0, 32) + "0000000000000000"}};
  for (const auto& [key, theirs] : keys) {
    const std::string path = scratch.write("encrypted.der", encrypted_data(Nid::des_ede3_cbc, key));
    EXPECT_EQ(
        output_of("openssl cms -EncryptedData_decrypt -inform DER -in " + path + " -secretkey " + theirs),
        plain);
  }
}

TEST(EncryptedData, OpensWhatOpenSslMakesAndNothingUnderAnotherKey) {
  const ScratchDirectory scratch;
  const std::string path = scratch.write("plain", plain);
  // Without -binary OpenSSL would turn the line end into CR LF, and the content would no longer
  // equal `plain`.
  const std::string theirs = output_of("openssl cms -EncryptedData_encrypt -binary -des3 -outform DER -in " +
                                       path + " -secretkey " + des_key);
  EXPECT_EQ(opened(theirs, from_hex(des_key)), plain);

  // Bad padding under the wrong key; the IV is scripted, so the case stays the same.
  const std::string ours = encrypted_data(Nid::des_ede3_cbc, from_hex(des_key));
  EXPECT_EQ(opened(ours, from_hex(des_key)), plain);
  // Cleared so that the entries read below come from the attempt with the wrong key.
  CADB_clear_error();
  // The first byte goes from 01 to ff. DES ignores the lowest bit of each key byte, so a change of
  // that bit alone would still open the message.
  EXPECT_EQ(opened(ours, from_hex("ff" + des_key.substr(2))), "(null)");
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), (std::array{33, 135, 33}));
}

TEST(EncryptedData, IsOpenedOnlyAsItself) {
  const Owned<CMS> digested{CMS_new()};
  ASSERT_EQ(CMS_set_type(digested.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
  CMS_update(digested.get(), plain.data(), static_cast<int>(plain.size()));
  CMS_final(digested.get());
  const Owned<BUFFER> der{CMS_get(digested.get(), Format::der)};
  ASSERT_TRUE(der);

  // The finished message is parsed into a new object, because the one that built it counts as a
  // message under construction and not as one received.
  const Owned<CMS> cms{CMS_new()};
  CMS_update(cms.get(), der->data, der->length);
  // A digestedData has nothing to decrypt. The refusal leaves the same entry twice.
  EXPECT_EQ(CMS_decrypt_encrypted(cms.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 135, 33}, {33, 135, 33}}));
  // The temporary bytes live until the call returns, and 24 is the length of des_key, so the key
  // is a good one and the type of the message is what gets refused.
  EXPECT_EQ(CMS_encrypted_set_key(cms.get(), from_hex(des_key).data(), 24), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 127, 12}, {33, 144, 33}}));
  const Owned<CMS> encrypted{CMS_new()};
  ASSERT_EQ(CMS_set_type(encrypted.get(), Nid::pkcs7_encrypted, CmsFlag::none), 1);
  // Here the type is right and the key is null, which shows in the first entry: 35 at its end
  // where the wrong type gave 12.
  EXPECT_EQ(CMS_encrypted_set_key(encrypted.get(), nullptr, 24), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 127, 35}, {33, 144, 33}}));
  // A building object is no message to open.
  EXPECT_EQ(CMS_verify_digested(digested.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 134, 12}, {33, 134, 33}}));
  EXPECT_EQ(CMS_set_cipher(digested.get(), Nid::sha1), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 141, 6}}));
}

// digestedData

std::string digested_data(Nid digest) {
  const Owned<CMS> cms{CMS_new()};
  EXPECT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
  // Nid::undef leaves the digest unset, so the message is made with the library's default one.
  if (digest != Nid::undef) {
    EXPECT_EQ(CMS_digested_set_md(cms.get(), digest), 1);
  }
  // Ten bytes and then the other 66, so the digest has to carry over from one call to the next.
  EXPECT_EQ(CMS_update(cms.get(), plain.data(), 10), 1);
  EXPECT_EQ(CMS_update(cms.get(), plain.data() + 10, static_cast<int>(plain.size()) - 10), 1);
  EXPECT_EQ(CMS_final(cms.get()), 1);
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  return der ? std::string{der->text()} : "";
}

/// The content once the digest is checked, or "(null)".
std::string verified(const std::string& der) {
  const Owned<CMS> cms{CMS_new()};
  CMS_update(cms.get(), der.data(), static_cast<int>(der.size()));
  // The content is asked for only after the digest has matched, so an altered message never yields
  // its text here.
  if (!CMS_verify_digested(cms.get())) return "(null)";
  const Owned<BUFFER> content{CMS_get_content(cms.get())};
  return text(content.get());
}

TEST(DigestedData, UnderSha1PassesToAndFromOpenSsl) {
  const ScratchDirectory scratch;
  const std::string ours = scratch.write("ours.der", digested_data(Nid::sha1));
  EXPECT_EQ(output_of("openssl cms -digest_verify -inform DER -in " + ours), plain);
  const std::string path = scratch.write("plain", plain);
  EXPECT_EQ(verified(output_of("openssl cms -digest_create -binary -md sha1 -outform DER -in " + path)),
            plain);
}

TEST(DigestedData, WhoseContentWasAlteredFailsWithItsReason) {
  for (const Nid digest : {Nid::undef, Nid::sha1}) {
    SCOPED_TRACE(number_of(digest));
    std::string der = digested_data(digest);
    // The message has to verify before it is altered; otherwise the failure below would prove
    // nothing.
    EXPECT_EQ(verified(der), plain);
    // The content lies in the message unencrypted, so the word can be found there. Turning its "p"
    // into "q" leaves every length as it was: the message still parses, and only the digest
    // disagrees.
    der[der.find("password")] ^= 0x01;
    EXPECT_EQ(verified(der), "(null)");
    const Errors errors = take_errors();
    // The middle number is left open and the entry may stand anywhere in the list; what counts is
    // that the mismatch is named by its reason, 132.
    const auto is_digest_mismatch = [](const std::array<int, 3>& entry) {
      return entry[0] == 33 && entry[2] == 132;
    };
    EXPECT_TRUE(std::ranges::any_of(errors, is_digest_mismatch)) << errors.size();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array{33, 134, 33}));
  }
  const Owned<CMS> cms{CMS_new()};
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_encrypted, CmsFlag::none), 1);
  EXPECT_EQ(CMS_digested_set_md(cms.get(), Nid::sha1), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 146, 12}}));
  // The same object is given another type, so the next refusal is no longer about the type but
  // about triple DES, which is no digest. The last number changes from 12 to 6.
  ASSERT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_digested, CmsFlag::none), 1);
  EXPECT_EQ(CMS_digested_set_md(cms.get(), Nid::des_ede3_cbc), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 146, 6}}));
}

// Bytes under a password

TEST(ProtectedBytes, OpenUnderTheirPasswordAndCountAlone) {
  const struct {
    Nid asked;
    // The cipher found in the sealed message. It is the one asked for, except that a request for
    // AES-128 is sealed with rus_gammar.
    Nid used;
    int iterations;
  } cases[] = {{Nid::rus_gammar, Nid::rus_gammar, -1},
               {Nid::des_ede3_cbc, Nid::des_ede3_cbc, -1},
               {Nid::aes_128_cbc, Nid::rus_gammar, 1000},
               {Nid::des_ede3_cbc, Nid::des_ede3_cbc, 1000}};
  const ScriptedRandom generator = ample_random();  // For the IVs.
  for (const auto& [asked, used, iterations] : cases) {
    SCOPED_TRACE(std::to_string(number_of(asked)) + ", " + std::to_string(iterations));
    // The zeros for the lengths of the data and of the password both mean the text up to its zero
    // byte; the openings below give the password's length as 6 and have to match.
    const Owned<BUFFER> sealed{BUFFER_encrypt_ex(plain.data(), 0, asked, "secret", 0, iterations, nullptr)};
    ASSERT_TRUE(sealed);
    const Owned<CMS> cms{CMS_new()};
    CMS_update(cms.get(), sealed->data, sealed->length);
    EXPECT_EQ(CMS_get_type(cms.get()), Nid::pkcs7_encrypted);
    EXPECT_EQ(cms->cipher, used);
    // The plaintext under the cipher is itself a digestedData, which is how a wrong password or
    // altered bytes can be told from good content.
    EXPECT_EQ(cms->inner_type, Nid::pkcs7_digested);

    EXPECT_EQ(
        text(Owned<BUFFER>{BUFFER_decrypt_ex(sealed->data, sealed->length, "secret", 6, iterations)}.get()),
        plain);
    // The password differs in the case of one letter and not in length, so the key alone makes the
    // difference.
    EXPECT_EQ(
        text(Owned<BUFFER>{BUFFER_decrypt_ex(sealed->data, sealed->length, "Secret", 6, iterations)}.get()),
        "(null)");
    // This form takes no iteration count and works with the default. It opens what was sealed with
    // -1, but for the rows with 1000 it derives another key and fails.
    EXPECT_EQ(text(Owned<BUFFER>{BUFFER_decrypt(sealed->data, sealed->length, "secret", 6)}.get()),
              iterations == -1 ? plain : "(null)");
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array{66, 327, 66}));
  }
  // The same sealing as PEM. The opening below is not told the format and has to recognise it from
  // the bytes.
  const Owned<BUFFER> pem{
      _BUFFER_encrypt(plain.data(), 0, Nid::rus_gammar, "secret", 0, -1, nullptr, Format::pem)};
  ASSERT_TRUE(pem);
  EXPECT_TRUE(pem->text().starts_with("-----BEGIN PKCS7-----\n"));
  EXPECT_EQ(text(Owned<BUFFER>{BUFFER_decrypt(pem->data, pem->length, "secret", 0)}.get()), plain);
}

TEST(ProtectedBytes, AreADigestedDataOfTheBytesForOpenSsl) {
  const ScratchDirectory scratch;
  const ScriptedRandom generator = ample_random();
  const Owned<BUFFER> sealed{BUFFER_encrypt(plain.data(), 0, Nid::des_ede3_cbc, "secret", 0)};
  ASSERT_TRUE(sealed);
  const std::string path = scratch.write("sealed.der", std::string{sealed->text()});
  // OpenSSL gets the key from its own PBKDF2, with the 2048 iterations that the default stands
  // for, so neither the derivation nor the decryption rests on our code.
  const std::string inner = output_of("openssl cms -EncryptedData_decrypt -inform DER -in " + path +
                                      " -secretkey " + openssl_pbkdf2("secret", 2048, 24));
  const std::string parsed = output_of("openssl asn1parse -inform DER", inner);
  EXPECT_NE(parsed.find(":pkcs7-digestData"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find(":pkcs7-data"), std::string::npos) << parsed;
  // OpenSSL has no name for this identifier and prints it in dotted form after the colon.
  EXPECT_NE(parsed.find(":" + std::string{"1.3.6.1.4.1.32473.1.2.1"}), std::string::npos) << parsed;
  EXPECT_NE(inner.find(plain), std::string::npos);
}

TEST(ProtectedBytes, TakeTheirPasswordInUtf8AndOpenWithEitherForm) {
  const SymsetScope sets{SYMSET_KOI8, SYMSET_KOI8};
  const ScriptedRandom generator = ample_random();
  // With `raw` 0 the password is converted from the input character set to UTF-8 before the key is
  // derived; with 1 its bytes are used as they are.
  const auto sealed_with = [](const std::string& password, int raw) {
    return Owned<BUFFER>{_BUFFER_encrypt_ex(plain.data(), static_cast<int>(plain.size()), Nid::rus_gammar,
                                            password.data(), static_cast<int>(password.size()), -1, nullptr,
                                            Format::der, raw)};
  };
  const auto opened_with = [](const BUFFER* sealed, const std::string& password, int raw) {
    return text(Owned<BUFFER>{_BUFFER_decrypt_ex(sealed->data, sealed->length, password.data(),
                                                 static_cast<int>(password.size()), -1, raw)}
                    .get());
  };
  const Owned<BUFFER> converted = sealed_with(koi8_password, 0);
  ASSERT_TRUE(converted);
  EXPECT_EQ(opened_with(converted.get(), koi8_password, 0), plain);
  // The UTF-8 bytes taken raw open what was sealed with the KOI8-R ones converted, so both lead to
  // one key. The KOI8-R bytes taken raw, next, do not.
  EXPECT_EQ(opened_with(converted.get(), utf8_password, 1), plain);
  EXPECT_EQ(opened_with(converted.get(), koi8_password, 1), "(null)");
  EXPECT_EQ(text(Owned<BUFFER>{_BUFFER_decrypt(converted->data, converted->length, utf8_password.data(),
                                               static_cast<int>(utf8_password.size()), -1)}
                     .get()),
            plain);
  // Bytes that were sealed under the raw password open at the second attempt.
  const Owned<BUFFER> raw = sealed_with(koi8_password, 1);
  ASSERT_TRUE(raw);
  // The refused opening above left entries. They have to go first, since the check below is that a
  // success at the second attempt leaves none of the first attempt's errors behind.
  CADB_clear_error();
  EXPECT_EQ(opened_with(raw.get(), koi8_password, 0), plain);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(hex_of(Owned<BUFFER>{
                _BUFFER_encrypt(plain.data(), 0, Nid::rus_gammar, nullptr, 0, -1, nullptr, Format::der)}
                       .get()),
            "(null)");
  EXPECT_EQ(take_errors(), (Errors{{66, 326, 12}, {66, 326, 66}}));
}

TEST(ProtectedBytes, NameWhatIsWrongInside) {
  Bytes key(32);
  int length = 0;
  // Derived once with the default count, the same that `_decrypt` gets below, so the containers
  // made here do open and the fault is met inside them.
  ASSERT_EQ(CMS_passwd2key(Nid::rus_gammar, "secret", 0, key.data(), &length, -1), 1);
  // An encryptedData of `inner` under the password, as the sealing makes it.
  const auto sealed = [&](const std::string& inner) {
    // No cipher is set, so the default one is used, and the key derived for rus_gammar has to fit
    // it.
    const Owned<CMS> cms{CMS_new()};
    CMS_set_type(cms.get(), Nid::pkcs7_encrypted, CmsFlag::none);
    CMS_set_content_type(cms.get(), Nid::pkcs7_digested);
    CMS_encrypted_set_key(cms.get(), key.data(), length);
    CMS_update(cms.get(), inner.data(), static_cast<int>(inner.size()));
    CMS_final(cms.get());
    return Owned<BUFFER>{CMS_get(cms.get(), Format::der)};
  };
  std::string altered = digested_data(Nid::undef);
  altered[altered.find("password")] ^= 0x01;
  const std::string other = encrypted_data(Nid::des_ede3_cbc, from_hex(des_key));
  // encrypted_data above holds a scripted generator of its own while it runs. This one starts
  // after that is gone and serves both sealings.
  const ScriptedRandom generator = ample_random();
  const Owned<BUFFER> other_inside = sealed(other);
  const Owned<BUFFER> altered_inside = sealed(altered);
  const Owned<BUFFER> digested = make_buffer(bytes_of(digested_data(Nid::undef)));
  // 127 is for a container that is not encrypted at all, 128 for one that opens but holds an
  // encryptedData where a digestedData belongs, 126 for one whose digestedData does not match its
  // content.
  const std::pair<const BUFFER*, int> cases[] = {
      {digested.get(), 127}, {other_inside.get(), 128}, {altered_inside.get(), 126}};
  for (const auto& [container, reason] : cases) {
    SCOPED_TRACE(reason);
    CADB_clear_error();
    EXPECT_EQ(hex_of(Owned<BUFFER>{_decrypt(container->data, container->length, "secret", 0, -1)}.get()),
              "(null)");
    const Errors errors = take_errors();
    // The entries are counted from the end, since deeper causes may come before them. With fewer
    // than two, the index below would wrap around.
    ASSERT_GE(errors.size(), 2U);
    EXPECT_EQ(errors[errors.size() - 2], (std::array{66, 327, reason}));
    EXPECT_EQ(errors.back(), (std::array{66, 327, 66}));
  }
}

// A PSE whose masks are under a password

const char* const known_directory = TARNWELL_TEST_DATA "/pse";
// The fingerprint of the PSE in that directory, with its bytes in the reversed order that the
// checks below bring it to.
const char* const known_digest = "dfc164710db50b15117ce16a5ef99016de640d5f2925c175fbae0ebf4a3efa68";

// Gives the KOI8-R bytes with no zero after them, so the caller has to go by the returned length.
// Too small a buffer gives -1 and nothing is written.
int right_password(char* destination, int size, int /*use*/, void* /*user_data*/) {
  if (size < std::ssize(koi8_password)) return -1;
  std::ranges::copy(koi8_password, destination);
  return static_cast<int>(koi8_password.size());
}

// Claims 1025 bytes and writes none, so the reader has to refuse the length itself before it
// touches the buffer.
int too_long_password(char* /*destination*/, int /*size*/, int /*use*/, void* /*user_data*/) { return 1025; }

/// What a process that has just started finds at the directory: the PSE's fingerprint, or "(null)".
std::string opened_afresh(const std::string& directory, const char* password, pem_password_cb* callback) {
  // The lambda runs in a copy of this process, so what it closes or loads does not reach the test,
  // and a child that gives no answer shows as "(killed)".
  return in_child_process([&] {
           // The copy also inherits the generator state of the parent, with masks that may already
           // be loaded. Closing it makes the child depend on the files and the password it is
           // given.
           PSE_rand_close();
           const Owned<PSE_CTX> ctx = context_at(directory);
           if (password != nullptr) PSE_CTX_set_passwd(ctx.get(), password, 0);
           PSE_CTX_set_passwd_callback(ctx.get(), callback);
           if (!PSE_CTX_read(ctx.get())) return std::string{"(null)"};
           return to_hex(reversed(PSE_CTX_get_pse(ctx.get())->fingerprint));
         })
      .value_or("(killed)");
}

TEST(PseMasks, UnderAPasswordReopenInANewProcessAndNotUnderAnother) {
  const SymsetScope sets{SYMSET_KOI8, SYMSET_KOI8};
  const ScratchDirectory scratch;
  const std::string directory = scratch / "pse";
  // Works on a copy, since the write below replaces the masks file and the known directory must
  // stay as it is.
  restore_files(directory, files_in(known_directory));
  const Owned<PSE_CTX> ctx = context_at(directory);
  ASSERT_EQ(PSE_CTX_read(ctx.get()), 1);
  // The password is set after the read, because the masks in the known directory are stored clear;
  // it takes effect with the write.
  ASSERT_EQ(PSE_CTX_set_passwd(ctx.get(), koi8_password.data(), 0), 1);
  ASSERT_EQ(PSE_CTX_write(ctx.get()), 1);

  // The masks file is a DER encryptedData, and the getter gives a fresh one of the same masks.
  const std::string masks = content_of(directory + "/masks.db3");
  const std::string parsed = output_of("openssl asn1parse -inform DER", masks);
  EXPECT_NE(parsed.find(":pkcs7-encryptedData"), std::string::npos) << parsed;
  // The UTF-8 form taken raw opens the file, so the context converts its KOI8-R password as the
  // sealing functions do. Inside are the 32 bytes of masks.
  EXPECT_EQ(text(Owned<BUFFER>{_BUFFER_decrypt_ex(masks.data(), static_cast<int>(masks.size()),
                                                  utf8_password.data(),
                                                  static_cast<int>(utf8_password.size()), -1, 1)}
                     .get())
                .size(),
            32U);
  Bytes out(masks.size() + 64);
  // The length goes in as the room there is and comes back as the bytes written.
  int length = static_cast<int>(out.size());
  ASSERT_EQ(PSE_CTX_get_masks(ctx.get(), out.data(), &length), 1);
  // Only the lengths are compared: another sealing takes another IV, so the bytes themselves
  // differ.
  EXPECT_EQ(length, static_cast<int>(masks.size()));

  EXPECT_EQ(opened_afresh(directory, koi8_password.c_str(), nullptr), known_digest);
  EXPECT_EQ(opened_afresh(directory, nullptr, right_password), known_digest);
  // A password that was set goes before the callback: the right answer from the callback does not
  // rescue the wrong one.
  EXPECT_EQ(opened_afresh(directory, "wrong", right_password), "(null)");
  EXPECT_EQ(opened_afresh(directory, nullptr, too_long_password), "(null)");
  EXPECT_EQ(opened_afresh(directory, nullptr, nullptr), "(null)");

  // Without a password the next write stores them clear: that is how one is taken off.
  PSE_rand_close();
  const Owned<PSE_CTX> again = context_at(directory);
  PSE_CTX_set_passwd_callback(again.get(), right_password);
  ASSERT_EQ(PSE_CTX_read(again.get()), 1);
  // The password came from the callback and was not set in the context, so this write has none to
  // use and the file has to match the original byte for byte.
  ASSERT_EQ(PSE_CTX_write(again.get()), 1);
  EXPECT_EQ(content_of(directory + "/masks.db3"), files_in(known_directory).at("masks.db3"));
  EXPECT_EQ(opened_afresh(directory, nullptr, nullptr), known_digest);
}

TEST(PseMasks, ThatAreWrongFailTheReadWithTheCodeOfIt) {
  const ScratchDirectory scratch;
  const std::string directory = scratch / "pse";
  Files files = files_in(known_directory);
  const ScriptedRandom generator = ample_random();
  // Seals the 32 clear bytes of the masks directly, under a password known here, without going
  // through a context.
  const Owned<BUFFER> sealed{_BUFFER_encrypt_ex(files.at("masks.db3").data(), 32, Nid::rus_gammar, "right", 0,
                                                -1, nullptr, Format::der, 0)};
  ASSERT_TRUE(sealed);
  files["masks.db3"] = std::string{sealed->text()};
  restore_files(directory, files);
  const Owned<PSE_CTX> ctx = context_at(directory);
  PSE_CTX_set_passwd(ctx.get(), "wrong", 0);
  CADB_clear_error();
  EXPECT_EQ(PSE_CTX_read(ctx.get()), 0);
  const Errors errors = take_errors();
  // The two entries are looked for anywhere in the list, as neither their place nor what stands
  // around them is fixed by this test.
  EXPECT_NE(std::ranges::find(errors, std::array{66, 333, 12}), errors.end());
  EXPECT_NE(std::ranges::find(errors, std::array{66, 327, 66}), errors.end());
  // The masks in the context are still those of the file.
  PSE_CTX_set_passwd(ctx.get(), "right", 0);
  // The same context is read again after its failure, so a refused read must leave it fit for
  // another attempt with the right password.
  EXPECT_EQ(PSE_CTX_read(ctx.get()), 1);
  EXPECT_EQ(to_hex(reversed(PSE_CTX_get_pse(ctx.get())->fingerprint)), known_digest);
}

}  // namespace
}  // namespace tarnwell
