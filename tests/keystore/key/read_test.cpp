#include "keystore/key/read.h"

#include <gtest/gtest.h>

#include "keystore/pse/key_record.h"
#include "support/key_records.h"
#include "support/pse.h"

namespace tarnwell {
namespace {

Owned<EVP_PKEY> read(const std::string& hex, PSE* pse = nullptr, pem_password_cb* callback = nullptr) {
  const Bytes data = from_hex(hex);
  return Owned<EVP_PKEY>{EVP_PKEY_read_buffer(data.data(), data.size(), pse, callback, nullptr)};
}

TEST(KeyReader, FindsThePlainFormsOfEveryTypeAndLeavesNoEntryOfItsAttempts) {
  for (const int type : {6, 116, 177, 181, 271, 272, 388, 389}) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = sample_record(type);
    std::vector<std::pair<std::string, int>> forms{{pkcs8_of(key.get()), 3}};
    if (type <= 181) forms.emplace_back(encoded(i2d_PrivateKey, key.get()), 1);
    for (const auto& [hex, format] : forms) {
      const Owned<EVP_PKEY> found = read(hex);
      ASSERT_EQ(pkcs8_of(found.get()), forms[0].first);
      EXPECT_EQ(number_of(found->source_format), format);
      EXPECT_EQ(take_errors(), (type <= 116 ? Errors{{6, 120, 16}} : Errors{}));
    }
  }
}

TEST(KeyReader, DoesNotTakeALargeDsaKeyForAGostOne) {
  const std::string p = integer(std::string(512, 'f'));
  const std::string n = integer(sample_private_value);
  const Owned<EVP_PKEY> key = read(sequence("020100" + p + integer(std::string(64, 'f')) + n + n + n));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->type, Nid{116});
}

TEST(KeyReader, OpensAnOpaqueKeyWithItsPseOrLeavesItOpaque) {
  const Owned<PSE> pse = pse_with_key(Bytes(32, 1));
  const Owned<EVP_PKEY> key = gost_record(181);
  const std::string clear = pkcs8_of(key.get());
  ASSERT_EQ(EVP_PKEY_encrypt_opaque(key.get(), pse.get()), 1);
  const std::string opaque = pkcs8_of(key.get());
  for (const std::string& hex : {opaque, encoded(i2d_PrivateKey, key.get())}) {
    EXPECT_EQ(pkcs8_of(read(hex, pse.get()).get()), clear);
    EXPECT_EQ(pkcs8_of(read(hex).get()), opaque);
    EXPECT_FALSE(read(hex, pse_with_key(Bytes(32, 2)).get()));
    EXPECT_EQ(take_errors().back(), (std::array{6, 122, 13}));
  }
}

template <int answer>
int give_secret(char* destination, int size, int use, void*) {
  EXPECT_EQ(std::pair(size, use), std::pair(1024, 0));
  std::ranges::copy(std::string_view{"secret"}, destination);
  return answer;
}

TEST(KeyReader, OpensOpenSslsEncryptedAndPemForms) {
  const std::string plain = standard_pkcs8(6);
  const std::pair<std::string, int> cases[] = {
      {"pkcs8 -topk8 -outform DER -v2 des3 -v2prf hmacWithSHA1", 4},
      {"pkcs8 -topk8 -outform DER -v1 PBE-SHA1-3DES", 4},
      {"pkcs8 -topk8 -v2 aes256 -v2prf hmacWithSHA1", 4},
      {"pkey -traditional -des3", 1},
  };
  for (const auto& [command, format] : cases) {
    SCOPED_TRACE(command);
    const std::string hex = openssl(command + " -inform DER -passout pass:secret", plain);
    const Owned<EVP_PKEY> key = read(hex, nullptr, give_secret<6>);
    ASSERT_EQ(pkcs8_of(key.get()), plain);
    EXPECT_EQ(number_of(key->source_format), format);

    for (pem_password_cb* callback : {give_secret<5>, give_secret<-1>, give_secret<1025>}) {
      EXPECT_FALSE(read(hex, nullptr, callback));
      EXPECT_EQ(take_errors().back(), (std::array{6, 122, 13}));
    }
    EXPECT_FALSE(read(hex));
    EXPECT_EQ(take_errors() == (Errors{{6, 122, 129}, {6, 122, 13}}), hex.starts_with("30"));
  }
  EXPECT_EQ(number_of(read(openssl("pkey -inform DER", plain))->source_format), 3);
  EXPECT_EQ(take_errors(), (Errors{{6, 120, 16}}));
}

TEST(KeyReader, RefusesEveryTruncation) {
  const Owned<EVP_PKEY> key = gost_record(181);
  for (const std::string& hex : {pkcs8_of(key.get()), encoded(i2d_PrivateKey, key.get())}) {
    for (size_t digits = 0; digits < hex.size(); digits += 2) {
      ASSERT_FALSE(read(hex.substr(0, digits)));
      ASSERT_EQ(take_errors().back(), (std::array{6, 122, 13}));
    }
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
