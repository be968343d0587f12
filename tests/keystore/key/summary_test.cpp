#include "keystore/key/summary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gost/evp/gost_digests.h"
#include "gost/key/parameters.h"
#include "gost/key/validation.h"
#include "keystore/key/encoding.h"
#include "keystore/key/generation.h"
#include "keystore/key/old_key.h"
#include "keystore/pse/key_record.h"
#include "keystore/pse/opaque_key.h"
#include "support/key_records.h"
#include "support/pse_directory.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

/// Making the PSE also starts the generator.
class KeySummaries : public testing::Test {
 protected:
  ScratchDirectory directory;
  Owned<PSE> pse = make_pse_at(directory / "pse");
};

Owned<PKEY> generate(int algorithm, int size) {
  return Owned<PKEY>{PKEY_generate(Nid{algorithm}, size, nullptr, nullptr)};
}

Owned<PKEY> sample(int type) { return Owned<PKEY>{PKEY_split(sample_record(type).get(), nullptr)}; }

using Password = std::optional<std::string>;

/// Empty on failure.
std::string written(const Owned<PKEY>& key, int format, int form, PSE* pse = nullptr,
                    const Password& password = {}) {
  const Owned<BUFFER> bytes{PKEY_get(key.get(), Format{format}, KeyForm{form}, pse,
                                     password ? password->data() : nullptr, password ? password->size() : 0)};
  return bytes ? std::string{bytes->text()} : "";
}

/// The key that is found, as PKCS #8 in hexadecimal; empty on failure.
std::string read(const std::string& bytes, PSE* pse = nullptr, const Password& password = {}) {
  const Owned<PKEY> key{PKEY_read(bytes.data(), bytes.size(), pse, password ? password->data() : nullptr,
                                  password ? password->size() : 0)};
  return key ? pkcs8_of(key->key.get()) : "";
}

bool contains(const std::string& bytes, const std::string& hex) {
  return to_hex(bytes_of(bytes)).find(hex) != std::string::npos;
}

TEST_F(KeySummaries, AGeneratedKeyNamesItsSets) {
  // Algorithm and set asked for; set used; digest set without and with the flag.
  const std::array<int, 5> cases[] = {
      {271, 283, 283, 275, 275}, {271, 287, 287, 275, 275}, {271, 419, 286, 275, 275},
      {388, 283, 283, 391, 391}, {388, 420, 286, 391, 391}, {388, 419, 419, 391, 0},
      {388, 422, 422, 0, 0},     {388, 424, 424, 0, 0},     {389, 0, 407, 392, 0},
      {389, 283, 407, 392, 0},   {389, 420, 420, 392, 0}};
  for (const int flags : {1, 0}) {
    PKEY_set_flags(GenerationFlag{flags});
    for (const auto& [algorithm, asked, used, digest, digest_with_flag] : cases) {
      SCOPED_TRACE(testing::Message{} << algorithm << ' ' << asked << ' ' << flags);
      const Owned<PKEY> key = generate(algorithm, asked);
      ASSERT_TRUE(key);
      EXPECT_EQ(key->type, Nid{algorithm});
      EXPECT_EQ(key->bits, algorithm == 389 ? 512 : 256);
      EXPECT_EQ(parameter_set_fits(Nid{algorithm}, Nid{asked}), asked == used);

      const int named = flags == 1 ? digest_with_flag : digest;
      const std::string info = public_info_of(key->key.get());
      EXPECT_NE(info.find(oid(algorithm) + sequence(oid(used) + (named == 0 ? "" : oid(named)))),
                std::string::npos);
      EXPECT_EQ(EVP_PKEY_is_pubkey_valid(key_in_public_info(info).get(), 1), 1);
    }
  }
  for (const int algorithm : {0, 177, 272}) {
    EXPECT_FALSE(generate(algorithm, 0));
    EXPECT_EQ(take_errors(), (Errors{{66, 132, 103}, {66, 132, 66}}));
  }
}

TEST_F(KeySummaries, OpenSslOpensGeneratedRsaAndDsaKeysInEveryForm) {
  for (const int algorithm : {6, 19, 116}) {
    SCOPED_TRACE(algorithm);
    const Owned<PKEY> key = generate(algorithm, 512);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->type, Nid{algorithm});
    EXPECT_EQ(key->bits, algorithm == 116 ? 1024 : 512);
    for (const auto& [format, form] : {std::pair{1, 0}, {2, 4}, {1, 1}, {2, 1}}) {
      const std::string bytes = written(key, format, form, pse.get(), "secret");
      EXPECT_EQ(openssl("pkey -pubout -outform DER -passin pass:secret", to_hex(bytes_of(bytes))),
                public_info_of(key->key.get()));
      EXPECT_EQ(PKEY_algorithm(bytes.data(), bytes.size(), "secret", -1), key->key->type);
      EXPECT_EQ(take_errors(), Errors{});
    }
  }
  EXPECT_FALSE(generate(19, -1));
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST_F(KeySummaries, SplittingTellsTypeKindAndFingerprint) {
  EXPECT_EQ(sample(6)->type, Nid{19});

  const Owned<EVP_PKEY> key = gost_record(388);
  const std::string info = public_info_of(key.get());
  const Bytes public_key = from_hex(info.substr(info.size() - 2 * 66));
  Bytes digest(32);
  ASSERT_EQ(EVP_Digest(public_key.data(), public_key.size(), digest.data(), nullptr, EVP_rus_hash()), 1);
  key_in<ECGOST>(key.get())->set_Q(nullptr);
  const Owned<PKEY> summary{PKEY_split(key.get(), nullptr)};
  EXPECT_EQ(to_hex(summary->fingerprint->bytes()), to_hex(digest));
  EXPECT_EQ(key->references.value(), 2);

  EXPECT_EQ(number_of(sample(177)->kind), 0);
  const Owned<EVP_PKEY> public_only = key_in_public_info(public_info_of(gost_record(177).get()));
  EXPECT_EQ(number_of(Owned<PKEY> { PKEY_split(public_only.get(), nullptr) } -> kind), 2);

  take_errors();
  EXPECT_FALSE(PKEY_split(Owned<EVP_PKEY>{EVP_PKEY_new()}.get(), nullptr));
  EXPECT_EQ(take_errors(), (Errors{{66, 159, 66}}));
}

TEST_F(KeySummaries, AGostKeyComesBackFromEveryFormWithItsPseAndItsPasswordAlone) {
  const Owned<PSE> other = make_pse_at(directory / "other");
  for (const int type : {177, 181, 271, 272, 388, 389}) {
    const Owned<PKEY> key = sample(type);
    const std::string clear = pkcs8_of(key->key.get());
    for (const auto& [format, form] : {std::pair{1, 4}, {2, 0}, {1, 1}, {2, 1}}) {
      SCOPED_TRACE(testing::Message{} << type << ' ' << format << ' ' << form);
      const std::string opaque = written(key, format, form, pse.get());
      ASSERT_EQ(pkcs8_of(key->key.get()), clear);
      ASSERT_EQ(opaque.empty(), form == 1 && type > 181);
      if (opaque.empty()) continue;

      EXPECT_FALSE(contains(opaque, sample_private_value));
      EXPECT_EQ(read(opaque, pse.get()), clear);
      EXPECT_NE(read(opaque), clear);
      EXPECT_EQ(read(opaque, other.get()), "");

      const std::string encrypted = written(key, format, form, pse.get(), "secret");
      EXPECT_EQ(read(encrypted, pse.get(), "secret"), clear);
      EXPECT_EQ(read(encrypted, pse.get(), "Secret"), format == 1 && form == 1 ? clear : "");
    }
  }
}

TEST_F(KeySummaries, WritingUnderAPseGivesWhatTheOpaqueKeyWould) {
  const Owned<PSE> other = make_pse_at(directory / "other");
  for (const int type : {177, 181, 271, 272, 388, 389}) {
    for (const int parameter_form : {0, 1}) {
      SCOPED_TRACE(testing::Message{} << type << ' ' << parameter_form);
      const Owned<PKEY> key = sample(type);
      PKEY_set_params_type(key.get(), parameter_form);
      const auto both_forms = [&](PSE* with) { return written(key, 1, 0, with) + written(key, 1, 1, with); };
      const std::string under_pse = both_forms(pse.get());
      ASSERT_NE(under_pse, "");

      ASSERT_EQ(EVP_PKEY_encrypt_opaque(key->key.get(), nullptr), 1);
      EXPECT_EQ(both_forms(nullptr), under_pse);
      EXPECT_EQ(both_forms(other.get()), "");
      EXPECT_EQ(both_forms(pse.get()), under_pse);
    }
  }
}

TEST_F(KeySummaries, AKeyWithoutAPrivateValueIsNotWrittenUnderAPse) {
  const Owned<PKEY> key = sample(388);
  key_in<ECGOST>(key->key.get())->d.reset(new MaskedNumber{ByteView{}});
  EXPECT_EQ(written(key, 1, 0, pse.get()), "");
  EXPECT_EQ(take_errors().front()[2], 12);
}

TEST_F(KeySummaries, AKeyThatIsBeingWrittenStaysUsableAndIsNeverWrittenClear) {
  const Owned<PKEY> key = sample(388);
  const std::string opaque = written(key, 1, 0, pse.get());
  std::atomic<int> unusable = 0;
  std::jthread signer{[&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      unusable += !key_in<ECGOST>(key->key.get())->usable_d();
      EVP_PKEY_decrypt_opaque(key->key.get(), pse.get());
    }
  }};
  int different = 0;
  for (int round = 0; round < 2000; ++round) different += written(key, 1, 0, pse.get()) != opaque;
  EXPECT_EQ(different, 0);
  EXPECT_EQ(unusable, 0);
}

TEST_F(KeySummaries, TheTypeChoosesTheCipher) {
  const std::string gost = written(sample(271), 1, 0, nullptr, "secret");
  EXPECT_TRUE(contains(gost, oid(174)) && contains(gost, oid(180)));
  const std::string tc26 = written(sample(388), 1, 0, nullptr, "secret");
  EXPECT_TRUE(contains(tc26, "06082a864886f70d0307") && !contains(tc26, oid(180)));
  EXPECT_TRUE(
      written(sample(181), 2, 1, nullptr, "secret")
          .starts_with("-----BEGIN ECGOST PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: RUS-GAMMAR,"));
}

TEST_F(KeySummaries, APasswordThatWritesAKeyAlsoOpensIt) {
  using namespace std::string_literals;
  const SymsetScope koi8{SYMSET_KOI8, SYMSET_KOI8};
  const std::string cyrillic = "\xcb\xcc\xc0\xde";
  const Owned<PKEY> key = sample(181);
  const std::string clear = pkcs8_of(key->key.get());
  for (const std::string& password : {""s, "a\0b"s, cyrillic, std::string(1024, 'x')}) {
    for (const int form : {0, 1}) {
      EXPECT_EQ(read(written(key, 2, form, nullptr, password), nullptr, password), clear);
    }
  }
  EXPECT_EQ(read(written(key, 1, 0, nullptr, cyrillic), nullptr, "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87"), clear);
  EXPECT_EQ(read(written(key, 1, 0, nullptr, "a"), nullptr, "a\0b"s), clear);
  EXPECT_EQ(take_errors(), Errors{});

  // The second is too long only in UTF-8.
  for (const std::string& password : {std::string(1025, 'x'), std::string(513, '\xcb')}) {
    EXPECT_EQ(written(key, 1, 0, nullptr, password), "");
    EXPECT_EQ(take_errors(), (Errors{{66, 115, 107}, {66, 115, 66}}));
  }
}

TEST_F(KeySummaries, ACallbackThatRefusesOrOverrunsWritesNothing) {
  const Owned<PKEY> key = sample(181);
  const std::string clear = pkcs8_of(key->key.get());
  const auto answer = [](char*, int size, int use, void* length) {
    EXPECT_EQ(std::pair(size, use), std::pair(4096, 1));
    return *static_cast<int*>(length);
  };
  for (int length : {-1, 4097}) {
    for (const int form : {0, 1}) {
      EXPECT_FALSE(PKEY_get_cb(key.get(), Format::pem, KeyForm{form}, pse.get(), answer, &length));
      EXPECT_EQ(take_errors(), (Errors{{66, 115, 66}}));
      EXPECT_EQ(pkcs8_of(key->key.get()), clear);
    }
  }
}

TEST_F(KeySummaries, TheKeyOfAnOldPseIsReadAndOutlivesTheHandle) {
  const std::string x = to_hex(make_old_pse_at(directory / "old"));
  const Owned<PKEY> key{GOSTS_get_pkey_ex((directory / "old").c_str(), nullptr, nullptr)};
  ASSERT_TRUE(key);
  EXPECT_EQ(std::tuple(key->type, key->bits, number_of(key->key->source_format)),
            std::tuple(Nid{177}, 1024, 5));
  EXPECT_TRUE(contains(written(key, 1, 1), x));
  EXPECT_EQ(EVP_PKEY_is_pubkey_valid(key->key.get(), 1), 1);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(key->key.get(), Owned<EVP_PKEY>{GOSTS_GetParameters()}.get()), 1);

  PSE* old = R3410_get_pse(key_in<GOSTS>(key->key.get()));
  EXPECT_EQ(BUFFER_cmp(
                Owned<PKEY> { GOSTS_get_pkey(old) } -> fingerprint.get(), key->fingerprint.get()),
            0);

  const Bytes forged(42, 1);
  EXPECT_FALSE(GOSTS_GetPrivateKey(old, forged.data()));
  EXPECT_EQ(take_errors().back(), (std::array{13, 232, 13}));
  EXPECT_FALSE(GOSTS_get_pkey(pse.get()));
  EXPECT_EQ(take_errors().back(), (std::array{66, 219, 66}));
}

TEST(KeySummaryComparison, MatchesPublicValuesAlone) {
  const Owned<PKEY> pair{PKEY_split_light(gost_record(388).get())};
  const Owned<PKEY> public_half{PKEY_split_light(key_in_public_info(public_info_of(pair->key.get())).get())};
  const Owned<PKEY> other{PKEY_split_light(elliptic_record(388, 283, 391, std::string(63, '0') + "7").get())};
  const Owned<PKEY> other_type{PKEY_split_light(gost_record(271).get())};
  const Owned<PKEY> empty{PKEY_new()};
  EXPECT_EQ(PKEY_cmp(pair.get(), public_half.get()), 1);
  EXPECT_EQ(PKEY_cmp(pair.get(), other.get()), 0);
  EXPECT_EQ(PKEY_cmp(pair.get(), other_type.get()), 0);
  EXPECT_EQ(PKEY_cmp(pair.get(), empty.get()), 0);
  EXPECT_EQ(PKEY_cmp(nullptr, pair.get()), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
