/*
 * Checks how a key record is bound to a PSE and converted between its clear and its opaque form.
 * The conversion tests compare the PKCS #8 text written before and after each step, so a round
 * trip has to reproduce the very same string. The fixture's two PSEs differ only in their key
 * bytes, which lets `other` play the wrong PSE. Refusals are checked by the return value together
 * with the queued error entries.
 */
#include "keystore/pse/key_record.h"

#include <gtest/gtest.h>

#include <thread>

#include "gost/evp/gost_digests.h"
#include "gost/key/sign.h"
#include "gost/key/validation.h"
#include "support/key_records.h"
#include "support/pse.h"

namespace tarnwell {
namespace {

struct RecordsUnderPse : testing::Test {
  const Owned<PSE> pse = pse_with_key(Bytes(32, 1));
  const Owned<PSE> other = pse_with_key(Bytes(32, 2));
};

TEST_F(RecordsUnderPse, ABindingHoldsOneReferenceAndOutlivesTheInnerKey) {
  Owned<EVP_PKEY> record = gost_record(271);
  EXPECT_EQ(EVP_PKEY_is_pse(record.get()) + EVP_PKEY_is_pse(nullptr) + EVP_PKEY_set_pse(nullptr, pse.get()),
            0);
  // The counts below follow from this order: `other` goes 1, 2, 1 as it is replaced, `pse` goes to
  // 2 and stays there when bound again, and null returns 1 but leaves `pse` bound.
  for (PSE* bound : {other.get(), pse.get(), pse.get(), static_cast<PSE*>(nullptr)}) {
    EXPECT_EQ(EVP_PKEY_set_pse(record.get(), bound), 1);
  }
  ASSERT_EQ(EVP_PKEY_assign(record.get(), Nid::r3410, GOSTS_new()), 1);
  EXPECT_EQ(EVP_PKEY_get_pse(record.get()), pse.get());
  EXPECT_EQ(other->references.value(), 1);
  EXPECT_EQ(pse->references.value(), 2);
  record.reset();
  EXPECT_EQ(pse->references.value(), 1);
}

TEST_F(RecordsUnderPse, AnOpaqueKeyOfEveryTypeTravelsAsPkcs8AndOpensWithItsPseAlone) {
  for (const int type : {177, 181, 271, 272, 388, 389}) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> key = gost_record(type);
    const std::string clear = pkcs8_of(key.get());
    ASSERT_EQ(EVP_PKEY_encrypt_opaque(key.get(), pse.get()), 1);
    EXPECT_TRUE(key->pse_applied);
    const std::string opaque = pkcs8_of(key.get());
    EXPECT_EQ(opaque.find(sample_private_value), std::string::npos);
    // Null is enough here because the record has kept the PSE it was encrypted with.
    EXPECT_EQ(EVP_PKEY_decrypt_opaque(key.get(), nullptr), 1);
    EXPECT_EQ(pkcs8_of(key.get()), clear);

    const Owned<PKCS8_PRIV_KEY_INFO> info = decoded(d2i_PKCS8_PRIV_KEY_INFO, opaque);
    // Clearing the attributes means that `read` has only the encrypted key to go by. The text
    // written after opening must still equal `clear`, so opening has to work out again whatever
    // the attributes supplied.
    info->attributes.clear();
    const Owned<EVP_PKEY> read{EVP_PKCS82PKEY(info.get())};
    EXPECT_EQ(EVP_PKEY_generate_pubkey(read.get(), nullptr), 1);
    EXPECT_EQ(EVP_PKEY_cmp(read.get(), key.get()), 0) << "it stays opaque, and without a public value";
    EXPECT_EQ(EVP_PKEY_generate_pubkey(read.get(), other.get()), 0);
    const Errors errors = take_errors();
    ASSERT_GE(errors.size(), 2U);
    EXPECT_EQ(Errors(errors.end() - 2, errors.end()), (Errors{{6, 119, 74}, {6, 120, 74}}));
    EXPECT_FALSE(read->pse_applied);

    EXPECT_EQ(EVP_PKEY_generate_pubkey(read.get(), pse.get()), 1);
    EXPECT_EQ(pkcs8_of(read.get()), clear);
    EXPECT_EQ(EVP_PKEY_is_pse(read.get()), 0);
    EXPECT_EQ(EVP_PKEY_encrypt_opaque(read.get(), nullptr), 1) << "the inner key has kept the PSE";
    // Encrypting again must give the same text as the first time. The thread test below relies on
    // this too.
    EXPECT_EQ(pkcs8_of(read.get()), opaque);
  }
}

TEST_F(RecordsUnderPse, AnOpaqueOrPublicKeyDoesNotSign) {
  const Owned<EVP_PKEY> key = gost_record(388);
  const Owned<EVP_PKEY> public_key = key_in_public_info(public_info_of(key.get()));
  ASSERT_EQ(EVP_PKEY_encrypt_opaque(key.get(), pse.get()), 1);
  EVP_MD_CTX context;
  ASSERT_EQ(EVP_SignInit(&context, EVP_tc26_gost3410_2012_256()), 1);
  for (const EVP_PKEY* record : {key.get(), public_key.get()}) {
    uint8_t signature[64];
    int length = 0;
    EXPECT_EQ(EVP_SignFinal(&context, signature, &length, record), 0);
    // `at(0)` throws on an empty list, so a refusal that queues no error fails the test as well.
    EXPECT_EQ(take_errors().at(0)[2], 12);
  }
}

TEST_F(RecordsUnderPse, KeysWithNothingToProtectAreLeftAlone) {
  const Owned<EVP_PKEY> rsa = sample_record(6);
  const std::string before = pkcs8_of(rsa.get());
  EXPECT_EQ(EVP_PKEY_encrypt_opaque(rsa.get(), pse.get()), 1);
  EXPECT_EQ(pkcs8_of(rsa.get()), before);
  // The call returns 1 and still queues an entry, so the return value alone does not show that
  // nothing was generated.
  EXPECT_EQ(EVP_PKEY_generate_pubkey(rsa.get(), pse.get()), 1);
  EXPECT_EQ(take_errors(), (Errors{{6, 120, 16}}));

  const Owned<EVP_PKEY> public_key = key_in_public_info(public_info_of(gost_record(271).get()));
  EXPECT_EQ(EVP_PKEY_generate_pubkey(public_key.get(), pse.get()), 1);
  // Static because the record keeps the address: a plain local declared after `public_key` would
  // be destroyed before it.
  static constexpr EVP_PKEY_METHOD token{};
  public_key->token_method = &token;
  EXPECT_EQ(EVP_PKEY_encrypt_opaque(public_key.get(), pse.get()), 1);
  EXPECT_EQ(EVP_PKEY_is_pse(public_key.get()), 0);

  EXPECT_EQ(EVP_PKEY_encrypt_opaque(gost_record(271).get(), nullptr), 0) << "there is no PSE";
  EXPECT_EQ(take_errors().back(), (std::array{6, 118, 74}));
}

TEST_F(RecordsUnderPse, AKeyIsWrittenWholeWhileAnotherThreadConvertsIt) {
  const Owned<EVP_PKEY> key = gost_record(388);
  const std::string clear = pkcs8_of(key.get());
  ASSERT_EQ(EVP_PKEY_encrypt_opaque(key.get(), pse.get()), 1);
  const std::string opaque = pkcs8_of(key.get());

  // Declared after the key and both strings, so its destructor joins the thread before they go
  // away. Each round starts and ends with an opaque key.
  const std::jthread converter{[&] {
    for (int i = 0; i < 200; ++i) {
      EXPECT_TRUE(EVP_PKEY_decrypt_opaque(key.get(), nullptr) &&
                  EVP_PKEY_encrypt_opaque(key.get(), pse.get()));
    }
  }};
  for (int i = 0; i < 200; ++i) {
    // A write that caught the key halfway through a conversion would match neither string.
    const std::string written = pkcs8_of(key.get());
    EXPECT_TRUE(EVP_PKEY_set_pse(key.get(), pse.get()) && (written == clear || written == opaque));
  }
}

}  // namespace
}  // namespace tarnwell
