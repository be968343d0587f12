/*
 * Follows a key through its states: new, without a usable curve, moved to another curve, on a
 * curve of affine type, and after a generation that failed. The tests read the fields of the key
 * directly as well as the results of the calls, because what a call leaves in the key matters as
 * much as what it returns.
 */
#include <gtest/gtest.h>

#include "support/ecgost.h"

namespace tarnwell {
namespace {

using namespace curve_data;

TEST(EcgostKey, StartsOnSecp256r1WithTheCryptoProParameterSets) {
  const Owned<ECGOST> key{ECGOST_new(nullptr)};
  EXPECT_EQ(key->curve()->nid, Nid{191});
  EXPECT_EQ(std::tie(key->param_nid, key->hash_param_nid, key->cipher_param_nid),
            std::tuple(Nid{283}, Nid{275}, Nid{0}));
  // A new key has a curve but no value yet: the private number is zero and the public point is
  // infinity.
  EXPECT_TRUE(key->d->is_zero());
  EXPECT_TRUE(ECPOINT_is_infinity(key->Q()));
}

TEST(EcgostKey, IsOfNoUseBeforeItsCurveHasValues) {
  const ScriptedRandom random = ample_random();
  const Owned<ECGOST> key{ECGOST_new_null()};
  // The key gets a private value so that the refusals below are due to the curve alone.
  key->d.reset(new MaskedNumber{Bytes{1}});
  EXPECT_EQ(sign(raw_form, key.get(), Bytes{1}), Bytes{});
  // Signing fails here without any entry, whereas generation leaves one.
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(ECGOST_key_pair_generation(key.get()), 0);
  EXPECT_EQ(last_error(), 14);
  EXPECT_EQ(take_errors(), (Errors{{75, 108, 75}}));
  EXPECT_EQ(ECGOST_generate_pubkey(key.get()), 0);
  EXPECT_EQ(ECGOST_sign_setup(key.get(), nullptr, 0), 0);
  EXPECT_EQ(verify(raw_form, key.get(), Bytes{1}, Bytes{1, 1}), 0);

  const Owned<ECDH> ecdh{ECGOST_dup_ECDH(key.get())};
  EXPECT_EQ(ECDH_generate_key(ecdh.get()), 0);
  EXPECT_EQ(ECDH_compute_key(key->curve()->generator(), ecdh.get()), 0);
}

TEST(EcgostKey, TakesItsPointButNotItsNonceToANewCurve) {
  const Owned<ECGOST> key = key_of(&cp256a, Bytes{7});
  const std::string point = to_hex(key->Q());
  // The prepared nonce belongs to the old curve, so the change of parameters must discard it.
  ECGOST_sign_setup(key.get(), Bytes{9}.data(), 1);
  ASSERT_EQ(ECGOST_assign_parameters(key.get()), 1);
  EXPECT_EQ(key->curve()->nid, Nid{191});
  EXPECT_EQ(key->Q()->curve(), key->curve());
  EXPECT_EQ(key->Q()->type(), CoordinateType::affine);
  // The coordinates are carried over as they are, not computed again for the new curve from d = 7.
  EXPECT_EQ(to_hex(key->Q()), point);
  EXPECT_FALSE(key->nonce);
}

TEST(EcgostKey, WorksOnACurveOfAffineType) {
  const ScriptedRandom random = ample_random();
  const Owned<ECURVE> curve{ECURVE_init_ex(&secp112r2, CoordinateType::affine)};
  const Owned<ECGOST> key{ECGOST_new(curve.get())};
  ASSERT_EQ(ECGOST_key_pair_generation(key.get()), 1);
  EXPECT_EQ(verify(raw_form, key.get(), Bytes{1}, sign(raw_form, key.get(), Bytes{1})), 1);
  EXPECT_NE(agree(Owned<ECDH>{ECGOST_dup_ECDH(key.get())}.get(), key->Q()), Bytes{});
}

TEST(EcgostKey, SurvivesAFailedGeneration) {
  const Owned<ECGOST> key = key_of(&cp256a, Bytes{7});
  const std::string point = to_hex(key->Q());
  // No random source has been set up in this test, so generation fails when it draws a private
  // value.
  EXPECT_EQ(ECGOST_key_pair_generation(key.get()), 0);
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(take_errors().back(), (std::array{75, 108, 75}));
  EXPECT_EQ(to_hex(key->Q()), point);
  // Deriving the point again gives the old one, which shows that the private value has survived as
  // well.
  EXPECT_EQ(ECGOST_generate_pubkey(key.get()), 1);
  EXPECT_EQ(to_hex(key->Q()), point);
}

}  // namespace
}  // namespace tarnwell
