#include "gost/r3410/key.h"

#include <gtest/gtest.h>

#include "gost/r3410/examples.h"
#include "gost/r3410/refused.h"
#include "support/errors.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

TEST(R3410Key, CleaningKeepsTheHoldersAndFreeingCountsThem) {
  const Owned<GOSTS> key = annex_key();
  EXPECT_EQ(GOSTS_size(key.get()), 72);
  EXPECT_EQ(CP_R3410_size(key.get()), 64);

  GOSTS* second = add_reference(key.get());
  GOSTS_clean(second);
  EXPECT_FALSE(key->p || key->x || key->y);
  EXPECT_EQ(GOSTS_size(key.get()), 0);
  EXPECT_EQ(GOSTS_free(second), 1);
  EXPECT_EQ(GOSTS_free(GOSTS_new()), 0);
}

TEST(R3410Key, ThePublicKeyComesOnlyFromAClearValueInRange) {
  const Owned<GOSTS> key = annex_key();
  key->y = new_number(1);
  ASSERT_EQ(R3410_generate_pubkey(key.get()), 1);
  EXPECT_EQ(shortest_bytes(key->y), annex_example().bytes("y"));

  key->opaque_mac = new_number(1);
  EXPECT_EQ(R3410_generate_pubkey(key.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{65, 121, 12}}));
  key->opaque_mac.reset();

  key->p = new_number(10);
  EXPECT_EQ(R3410_generate_pubkey(key.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{65, 121, 3}, {65, 121, 12}}));

  for (const std::string& x : {std::string{"0"}, std::string{"-1"}, annex_example().text("q")}) {
    key->x.reset(BN_mask(number_from_hex(x.c_str()).get()));
    EXPECT_EQ(R3410_generate_pubkey(key.get()), 0);
    EXPECT_EQ(take_errors(), (Errors{{65, 121, 105}, {65, 121, 12}}));
  }
  EXPECT_EQ(shortest_bytes(key->y), annex_example().bytes("y"));
}

TEST(R3410Key, SetupReproducesThePublishedRFromAGivenOrDrawnNonce) {
  const KnownAnswer example = annex_example();
  const Owned<GOSTS> key = annex_key();
  const Owned<BIGNUM> xr = new_number();
  ::BN_mul(xr.get(), number_in(example, "x").get(), number_in(example, "r").get(),
           new_number_context().get());
  const auto expect_prepared = [&] {
    EXPECT_EQ(shortest_bytes(key->k), example.bytes("k"));
    EXPECT_EQ(shortest_bytes(key->r), example.bytes("r"));
    EXPECT_EQ(shortest_bytes(key->xr), shortest_bytes(xr));
  };

  const Bytes longer = from_hex(example.text("k") + "ffff");
  ASSERT_EQ(GOSTS_sign_setup(key.get(), longer.data(), longer.size()), 1);
  expect_prepared();

  const ScriptedRandom generator{from_hex(example.text("q") + std::string(64, 'f') + example.text("k"))};
  ASSERT_EQ(GOSTS_sign_setup(key.get(), nullptr, 0), 1);
  expect_prepared();
}

TEST(R3410Key, SetupRefusesAZeroNonceAndAnUnusableKey) {
  const Bytes q = annex_example().bytes("q");
  const Owned<GOSTS> key = annex_key();
  ASSERT_EQ(GOSTS_sign_setup(key.get(), q.data(), 31), 1);
  EXPECT_EQ(GOSTS_sign_setup(key.get(), q.data(), 32), 0);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(take_errors(), (Errors{{78, 112, 106}, {78, 112, 3}}));
  EXPECT_FALSE(key->k || key->r || key->xr);

  key->a = new_number();  // Every r is 0.
  const ScriptedRandom generator{Bytes(32 * 1000, 1)};
  EXPECT_EQ(GOSTS_sign_setup(key.get(), nullptr, 0), 0);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(take_errors(), (Errors{{78, 112, 3}}));

  key->opaque_mac = new_number(1);
  EXPECT_EQ(GOSTS_sign_setup(key.get(), q.data(), 31), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 112, 12}, {78, 112, 3}}));
}

TEST(R3410Key, SigningAndAgreementAreRefused) {
  const std::pair<int (*)(), int> calls[] = {
      {GOSTS_generate_key, 121},    {GOSTS_sign_init, 123},
      {GOSTS_sign_final, 125},      {GOSTS_sign_digest, 129},
      {GOSTS_DH_new, 131},          {GOSTS_DH_generate_key, 132},
      {GOSTS_DH_compute_key, 133},  {GOSTS_DH_compute_shared_secret, 133},
      {GOSTS_EG_generate_key, 134}, {GOSTS_EG_compute_shared_secret, 135},
      {GOSTS_EG_compute_key, 135},  {GOSTS_DH_get_secret_key, 141},
  };
  for (const auto& [call, code] : calls) {
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(last_error(), 9);
    EXPECT_EQ(take_errors(), (Errors{{78, code, 16}}));
  }

  ERR_set_last_error(LastError::read);
  EXPECT_EQ(GOSTS_sign(Nid::undef, annex_key().get(), nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GOSTS_key_pair_generation(annex_key().get()), 0);
  EXPECT_EQ(last_error(), 23);
  EXPECT_EQ(take_errors(), (Errors{{78, 111, 16}, {78, 117, 16}}));
}

}  // namespace
}  // namespace tarnwell
