#include <gtest/gtest.h>

#include <functional>

#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/pem/buffer.h"
#include "gost/pem/gost_keys.h"
#include "gost/pem/private_key.h"
#include "support/ecgost.h"
#include "support/key_records.h"

namespace tarnwell {
namespace {

Owned<EVP_PKEY> read_key(const std::string& text, const std::string& password = "secret") {
  BUFFER buffer{bytes_of(password)};
  return Owned<EVP_PKEY>{
      PEM_read_bio_PrivateKey(stream_of(bytes_of(text)).get(), nullptr, CADB_userdata_passwd_cb, &buffer)};
}

/// What `write` puts on a stream. It must report failure exactly when that is nothing.
std::string written(auto&& write) {
  const Owned<BIO> stream = memory_stream();
  const int result = write(stream.get());
  const Owned<BUFFER> text = buffer_of(*stream);
  EXPECT_EQ(result, text->length > 0);
  return std::string{text->text()};
}

std::string own_form_of(const EVP_PKEY* key, const EVP_CIPHER* cipher) {
  return written(
      [&](BIO* out) { return PEM_write_bio_PrivateKey(out, key, cipher, "secret", 6, nullptr, nullptr); });
}

std::string pkcs8_form_of(EVP_PKEY* key, const EVP_CIPHER* cipher, const EVP_MD* prf = nullptr) {
  return written([&](BIO* out) {
    return PEM_write_bio_PKCS8PrivateKey(out, key, cipher, prf, "secret", 6, nullptr, nullptr);
  });
}

void expect_key(const std::string& text, const std::string& label, EVP_PKEY* key, int source_format) {
  EXPECT_TRUE(text.starts_with("-----BEGIN " + label + "-----\n")) << text;
  const Owned<EVP_PKEY> found = read_key(text);
  ASSERT_NE(found, nullptr) << text;
  EXPECT_EQ(pkcs8_of(found.get()), pkcs8_of(key));
  EXPECT_EQ(number_of(found->source_format), source_format);
}

TEST(PemKeys, RsaAndDsaKeysPassToAndFromOpenSsl) {
  const auto random = ample_random();
  for (const auto& [type, label] : {std::pair{6, "RSA PRIVATE KEY"}, {116, "DSA PRIVATE KEY"}}) {
    const std::string der = standard_pkcs8(type);
    const Owned<EVP_PKEY> key = key_in_pkcs8(der);
    const auto theirs = [&](const std::string& arguments) {
      return output_of("openssl " + arguments + " -inform DER -passout pass:secret", text_of(from_hex(der)));
    };
    EXPECT_EQ(own_form_of(key.get(), nullptr), theirs("pkey -traditional"));
    expect_key(theirs("pkey -traditional -des3"), label, key.get(), 1);
    expect_key(theirs("pkey -traditional -aes256"), label, key.get(), 1);
    expect_key(theirs("pkcs8 -topk8 -nocrypt"), "PRIVATE KEY", key.get(), 3);
    expect_key(theirs("pkcs8 -topk8 -v2 aes128 -v2prf hmacWithSHA1"), "ENCRYPTED PRIVATE KEY", key.get(), 4);

    for (const EVP_CIPHER* cipher : {EVP_des_ede3_cbc(), EVP_get_cipherbynid(Nid::aes_256_cbc)}) {
      for (const std::string& ours : {own_form_of(key.get(), cipher), pkcs8_form_of(key.get(), cipher)}) {
        EXPECT_NE(ours.find("ENCRYPTED"), std::string::npos);
        EXPECT_EQ(openssl("pkcs8 -topk8 -nocrypt -outform DER -passin pass:secret", to_hex(bytes_of(ours))),
                  der);
      }
    }
  }
}

TEST(PemKeys, GostKeysComeBackFromEveryFormThatTheyHaveButNotUnderAWrongPassword) {
  const auto random = ample_random();
  for (const int type : {177, 181, 271, 272, 388, 389}) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = gost_record(type);
    expect_key(pkcs8_form_of(key.get(), nullptr), "PRIVATE KEY", key.get(), 3);
    const std::string encrypted = pkcs8_form_of(key.get(), EVP_rus_gfb(), EVP_rus_hash());
    expect_key(encrypted, "ENCRYPTED PRIVATE KEY", key.get(), 4);
    EXPECT_EQ(read_key(encrypted, "wrong"), nullptr);
    EXPECT_EQ(take_errors().back(), (std::array{9, 103, 13}));

    for (const EVP_CIPHER* cipher :
         {EVP_rus_gfb(), EVP_rus_gamma(), EVP_cp_gost28147_89_cfb(), EVP_tc26_gost28147_89_cfb()}) {
      const std::string text = own_form_of(key.get(), cipher);
      ASSERT_EQ(text.empty(), type > 181);
      if (text.empty()) continue;
      expect_key(text, type == 177 ? "R3410 PRIVATE KEY" : "ECGOST PRIVATE KEY", key.get(), 1);
      EXPECT_EQ(read_key(text, "wrong"), nullptr);
      EXPECT_EQ(take_errors(), (Errors{{9, 106, 101}, {9, 103, 13}}));
    }
  }
}

TEST(PemKeys, ACallbackMustGiveAPasswordThatFits) {
  const auto random = ample_random();
  const Owned<EVP_PKEY> key = gost_record(181);
  const EVP_CIPHER* cipher = EVP_rus_gfb();
  const std::string own = own_form_of(key.get(), cipher);
  const std::string pkcs8 = pkcs8_form_of(key.get(), cipher);
  const Owned<BUFFER> bytes{BUFFER_write_pem("some bytes", 0, Nid{174}, "secret", -1)};
  BUFFER password{bytes_of("secret")};
  pem_password_cb* callback = nullptr;
  const auto reads = [&](const std::string& text) {
    return Owned<EVP_PKEY>{PEM_read_bio_PrivateKey(stream_of(bytes_of(text)).get(), nullptr, callback,
                                                   &password)} != nullptr;
  };
  const struct {
    const char* call;
    std::function<bool()> gives;
    Errors errors;
  } calls[] = {
      {"PEM_read_bio_PrivateKey, own form", [&] { return reads(own); }, {{9, 106, 104}, {9, 103, 13}}},
      {"PEM_read_bio_PrivateKey, PKCS #8", [&] { return reads(pkcs8); }, {{9, 103, 104}, {9, 103, 13}}},
      {"BUFFER_read_pem_cb",
       [&] { return !taken(BUFFER_read_pem_cb(bytes->data, bytes->length, callback, &password)).empty(); },
       {{9, 106, 104}, {66, 233, 66}}},
      {"PEM_write_bio_PrivateKey",
       [&] {
         return !written([&](BIO* out) {
                   return PEM_write_bio_PrivateKey(out, key.get(), cipher, nullptr, 0, callback, &password);
                 }).empty();
       },
       {{9, 105, 111}}},
      {"PEM_write_bio_PKCS8PrivateKey",
       [&] {
         return !written([&](BIO* out) {
                   return PEM_write_bio_PKCS8PrivateKey(out, key.get(), cipher, nullptr, nullptr, 0, callback,
                                                        &password);
                 }).empty();
       },
       {{9, 119, 111}}},
      {"BUFFER_write_pem_cb",
       [&] { return !taken(BUFFER_write_pem_cb("some bytes", 0, Nid{174}, callback, &password)).empty(); },
       {{66, 232, 66}}},
  };
  pem_password_cb* const callbacks[] = {CADB_userdata_passwd_cb, nullptr,
                                        [](char*, int, int, void*) { return -1; },
                                        [](char*, int size, int, void*) { return size + 1; }};
  for (pem_password_cb* const answering : callbacks) {
    callback = answering;
    const bool fits = callback == CADB_userdata_passwd_cb;
    for (const auto& [call, gives, errors] : calls) {
      EXPECT_EQ(gives(), fits) << call;
      EXPECT_EQ(take_errors(), fits ? Errors{} : errors) << call;
    }
  }

  const auto empty = [](char*, int size, int use, void*) {
    EXPECT_EQ(std::pair(size, use), std::pair(1024, 1));
    return 0;
  };
  const Owned<BIO> out = memory_stream();
  EXPECT_EQ(PEM_write_bio_PrivateKey(out.get(), key.get(), EVP_rus_gfb(), nullptr, 0, empty, nullptr), 0);
  EXPECT_EQ(
      PEM_write_bio_PKCS8PrivateKey(out.get(), key.get(), EVP_rus_gfb(), nullptr, nullptr, 0, empty, nullptr),
      0);
  EXPECT_EQ(take_errors(), (Errors{{9, 105, 111}, {9, 119, 111}}));
  EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey(out.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_EQ(take_errors().back(), (std::array{9, 119, 115}));
  EXPECT_EQ(buffer_of(*out)->length, 0);
}

TEST(PemKeys, NothingIsWrittenThatCouldNotBeReadAgainOrWithoutARandomIv) {
  const Owned<EVP_PKEY> key = gost_record(181);
  for (const EVP_CIPHER* cipher : {EVP_rus_ecb(), EVP_rc4(), EVP_rus_gfb_old(), EVP_cp_gost28147_89_ofb()}) {
    EXPECT_EQ(own_form_of(key.get(), cipher), "");
    EXPECT_EQ(take_errors(), (Errors{{9, 105, 113}}));
  }
  EXPECT_EQ(own_form_of(key.get(), EVP_rus_gfb()), "");
  EXPECT_EQ(take_errors().back(), (std::array{9, 105, 69}));
}

TEST(PemKeys, APasswordIsNoLongerThanAReaderTakes) {
  const auto random = ample_random();
  const Owned<EVP_PKEY> key = gost_record(181);
  const EVP_CIPHER* cipher = EVP_des_ede3_cbc();
  for (const int length : {1024, 1025}) {
    const std::string password(length, 'p');
    const std::string own = written([&](BIO* out) {
      return PEM_write_bio_PrivateKey(out, key.get(), cipher, password.c_str(), length, nullptr, nullptr);
    });
    const std::string pkcs8 = written([&](BIO* out) {
      return PEM_write_bio_PKCS8PrivateKey(out, key.get(), cipher, nullptr, password.c_str(), -1, nullptr,
                                           nullptr);
    });
    if (length == 1024) {
      EXPECT_TRUE(read_key(own, password) && read_key(pkcs8, password));
    } else {
      EXPECT_EQ(own + pkcs8, "");
      EXPECT_EQ(take_errors(), (Errors{{9, 105, 111}, {9, 119, 111}}));
    }
  }
}

TEST(PemKeys, FaultyHeadersAreRefusedWithTheirReason) {
  const std::string start = "Proc-Type: 4,ENCRYPTED\nDEK-Info: ";
  const std::pair<std::string, int> cases[] = {
      {"Comment: none", 107},
      {"Proc-Type: 4,MIC-ONLY", 106},
      {"Proc-Type: 4,ENCRYPTED", 105},
      {start + "NONE,0011223344556677", 114},
      {start + "RC4", 114},
      {start + "DES-CBC", 103},
      {start + "DES-CBC,00112233445566zz", 103},
      {start + "DES-CBC," + std::string(64, '0'), 103},
      {start + OBJ_nid2sn(Nid::aes_128_cbc) + ",0011223344556677", 103},
  };
  for (const auto& [headers, reason] : cases) {
    EXPECT_EQ(
        read_key("-----BEGIN RSA PRIVATE KEY-----\n" + headers + "\n\nBQA=\n-----END RSA PRIVATE KEY-----\n"),
        nullptr);
    const Errors errors = take_errors();
    EXPECT_EQ(errors.at(errors.size() - 2), (std::array{9, 107, reason})) << headers;
  }
}

TEST(PemKeys, TheOwnFormsFollowOneAnotherInAFile) {
  const auto random = ample_random();
  const Owned<EVP_PKEY> records[] = {gost_record(177), gost_record(181)};
  const GOSTS* old_key = key_in<GOSTS>(records[0].get());
  ECGOST* key = key_in<ECGOST>(records[1].get());
  key->parameter_mode = ParameterMode{0};
  key->version = 1;  // As reading explicit parameters leaves it.
  BUFFER password{bytes_of("secret")};

  const std::unique_ptr<FILE, int (*)(FILE*)> owner{std::tmpfile(), std::fclose};
  FILE* file = owner.get();
  EXPECT_EQ(i2d_R3410PrivateKey_fp(file, old_key), 1);
  EXPECT_EQ(i2d_ECGOSTPrivateKey_fp(file, key), 1);
  EXPECT_EQ(PEM_write_R3410params(file, old_key), 1);
  EXPECT_EQ(PEM_write_ECGOSTparams(file, key), 1);
  EXPECT_EQ(PEM_write_R3410PrivateKey(file, old_key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(
      PEM_write_ECGOSTPrivateKey(file, key, EVP_rus_gfb(), nullptr, 0, CADB_userdata_passwd_cb, &password),
      1);
  std::rewind(file);

  const auto expect_same = []<class Key>(Encoder<Key> i2d, Key* found, const Key* expected) {
    EXPECT_EQ(encoded(i2d, Owned<Key>{found}.get()), encoded(i2d, expected));
  };
  expect_same(i2d_R3410PrivateKey, d2i_R3410PrivateKey_fp(file, nullptr), old_key);
  expect_same(i2d_ECGOSTPrivateKey, d2i_ECGOSTPrivateKey_fp(file, nullptr), key);
  expect_same(i2d_R3410params, PEM_read_R3410params(file, nullptr, nullptr, nullptr), old_key);
  expect_same(i2d_ECGOSTparams, PEM_read_ECGOSTparams(file, nullptr, nullptr, nullptr), key);
  expect_same(i2d_R3410PrivateKey, PEM_read_R3410PrivateKey(file, nullptr, nullptr, nullptr), old_key);
  expect_same(i2d_ECGOSTPrivateKey,
              PEM_read_ECGOSTPrivateKey(file, nullptr, CADB_userdata_passwd_cb, &password), key);
  EXPECT_EQ(take_errors(), Errors{});

  // The OID 1.2.643.2.2.35.1.
  EXPECT_EQ(written([&](BIO* out) { return PEM_write_bio_ECGOSTparams(out, key); }),
            "-----BEGIN ECGOST PARAMETERS-----\nBgcqhQMCAiMB\n-----END ECGOST PARAMETERS-----\n");
}

// No peer has this cipher, so the text is pinned: stored data depends on it.
TEST(PemBuffers, BytesUnderAPasswordKeepTheirForm) {
  const ScriptedRandom random{from_hex("0123456789abcdef")};
  const Owned<BUFFER> text{BUFFER_write_pem("some bytes", 0, Nid{174}, "secret", -1)};
  EXPECT_EQ(
      text->text(),
      "-----BEGIN ENCRYPTED DATA-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: RUS-GAMMAR,0123456789ABCDEF\n\n"
      "fNBTtLzOYaiffu3j\n-----END ENCRYPTED DATA-----\n");
  EXPECT_EQ(
      Owned<BUFFER> { BUFFER_read_pem(text->data, text->length, "secret", 6) } -> text(), "some bytes");

  EXPECT_EQ(BUFFER_read_pem(text->data, text->length, "secret", 5), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{9, 106, 101}, {66, 233, 66}, {66, 115, 66}}));
  EXPECT_EQ(BUFFER_read_pem(text->data, text->length, nullptr, 0), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 115, 12}, {66, 115, 66}}));
  EXPECT_EQ(BUFFER_write_pem("some bytes", 0, Nid{9999}, "secret", -1), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 106, 66}, {66, 232, 66}, {66, 115, 66}}));
}

TEST(PemBuffers, TheEmptyPasswordEncryptsAndAMissingOneDoesNotWriteInTheClear) {
  const auto random = ample_random();
  const Owned<BUFFER> text{BUFFER_write_pem("a\0b", 3, Nid{44}, "", 0)};
  EXPECT_NE(text->text().find("DEK-Info: DES-EDE3-CBC,"), std::string::npos);
  EXPECT_EQ(to_hex(taken(BUFFER_read_pem(text->data, text->length, "", 0))), "610062");

  const Owned<ASN1_STRING> zero{::ASN1_OCTET_STRING_new()};
  EXPECT_EQ(
      Owned<BUFFER> { x2pem(zero.get(), ::i2d_ASN1_OCTET_STRING, "X") } -> text(),
      "-----BEGIN X-----\nBAA=\n-----END X-----\n");
  EXPECT_EQ(x2pem(zero.get(), ::i2d_ASN1_OCTET_STRING, "X", Nid{44}, nullptr, 0), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{9, 105, 111}, {66, 106, 66}}));
}

}  // namespace
}  // namespace tarnwell
