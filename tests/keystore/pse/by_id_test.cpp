#include "keystore/pse/by_id.h"

#include <gtest/gtest.h>

#include "ossl/number.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/pse.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

/// Around the example of RFC 7091.
class ProtectedKeyById : public testing::Test {
 protected:
  std::string given() const { return to_hex(ByteView{out}.first(length)); }

  static constexpr CurveId curve = CurveId::gost256test;
  const KnownAnswer example = known_answers("signatures.txt", "signature 256").front();
  const Bytes public_key = from_hex("04" + example.text("qx") + example.text("qy"));

  TestRandom random;
  const Owned<PSE> pse = pse_with_key(random.bytes(32));
  const Owned<PSE> other = pse_with_key(random.bytes(32));
  const Bytes opaque = wrapped(pse.get(), example.bytes("d"));
  Bytes out = Bytes(129);
  int length = 129;
};

TEST_F(ProtectedKeyById, SignsAHashAsPublished) {
  const Bytes hash = example.bytes("e");
  const ScriptedRandom script{example.bytes("k")};
  ASSERT_EQ(ECGOST_sign_digest(pse.get(), curve, opaque.data(), hash.data(), out.data(), &length), 1);
  EXPECT_EQ(given(), example.text("r") + example.text("s"));

  EXPECT_EQ(ECGOST_sign_digest(other.get(), curve, opaque.data(), hash.data(), out.data(), &length), 0);
  EXPECT_EQ(last_error(), 3);
  EXPECT_EQ(take_errors().back(), (std::array{75, 137, 75}));
  EXPECT_EQ(ECGOST_sign_digest(nullptr, curve, opaque.data(), hash.data(), out.data(), &length), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{75, 137, 100}, {75, 137, 75}}));
}

TEST_F(ProtectedKeyById, SignsAStreamWithANoncePreparedOrNot) {
  const Bytes start = random.bytes(32);
  Bytes hash(32);
  GOSTH_digest("message", 7, start.data(), CP_GOSTH_get_sbox(), hash.data());
  const Owned<ECGOST_SIGN> ctx{ECGOST_SIGN_new()};
  const auto init = [&](PSE* under, int flags) {
    return ECGOST_sign_init(ctx.get(), under, curve, opaque.data(), SboxId::hash_cryptopro, start.data(),
                            EcgostFlag{flags});
  };
  for (const int flags : {0, 1}) {
    const ScriptedRandom script{example.bytes("k")};
    ASSERT_EQ(init(pse.get(), flags), 1);
    EXPECT_EQ(script.used_up(), flags == 1);
    ECGOST_update(ctx.get(), "message", 7);
    ASSERT_EQ(ECGOST_sign_final(ctx.get(), out.data(), &length), 1);
    EXPECT_EQ(ECGOST_verify_digest(curve, public_key.data(), 65, hash.data(), out.data(), length), 1);
  }

  EXPECT_EQ(init(pse.get(), 1), 0);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(take_errors().back(), (std::array{75, 133, 75}));

  const ScriptedRandom script{example.bytes("k")};
  EXPECT_EQ(init(other.get(), 0), 0);
  EXPECT_EQ(ECGOST_sign_final(ctx.get(), out.data(), &length), 0);
}

TEST_F(ProtectedKeyById, IsGeneratedWrappedOrNotAtAll) {
  Bytes made(36);
  const auto generate = [&](int room) {
    const ScriptedRandom script{example.bytes("d")};
    length = room;
    return ECGOST_generate_key(pse.get(), curve, made.data(), out.data(), &length, EcgostFlag::none);
  };
  ASSERT_EQ(generate(65), 1);
  EXPECT_EQ(made, opaque);
  EXPECT_EQ(given(), to_hex(public_key));

  EXPECT_EQ(generate(64), 0);
  EXPECT_EQ(length, 65);
  EXPECT_EQ(made, Bytes(36));
  EXPECT_EQ(take_errors(), (Errors{{75, 144, 75}}));
}

TEST_F(ProtectedKeyById, GivesItsPublicKeyAndSurvivesAFailure) {
  length = 32;
  EXPECT_EQ(ECGOST_generate_public_key(pse.get(), curve, opaque.data(), out.data(), &length, EcgostFlag{2}),
            0);
  EXPECT_EQ(take_errors(), (Errors{{75, 144, 75}}));
  ASSERT_EQ(ECGOST_generate_public_key(pse.get(), curve, opaque.data(), out.data(), &length, EcgostFlag{2}),
            1);
  EXPECT_EQ(given(), "02" + example.text("qx"));
}

TEST_F(ProtectedKeyById, IsLoadedForAgreementWrappedOrClear) {
  const Owned<ECDH> peer{ECGOST_DH_new(curve)};
  const ScriptedRandom script{example.bytes("k")};
  ASSERT_EQ(ECGOST_DH_generate_key(peer.get(), nullptr, nullptr, nullptr, 0, out.data(), &length, {}), 1);
  const Bytes peer_key = from_hex(given());
  ASSERT_EQ(ECGOST_DH_compute_key(peer.get(), public_key.data(), 65, out.data(), &length), 1);
  const std::string shared = given();

  const Owned<ECDH> own{ECGOST_DH_new(curve)};
  const auto load = [&](PSE* under, const Bytes& key, int public_length = 65) {
    length = 65;
    return ECGOST_DH_generate_key(own.get(), under, key.data(), public_key.data(), public_length, out.data(),
                                  &length, {});
  };
  for (const auto& [under, key] : {std::pair{pse.get(), opaque}, {nullptr, example.bytes("d")}}) {
    ASSERT_EQ(load(under, key), 1);
    EXPECT_EQ(given(), to_hex(public_key));
    ASSERT_EQ(ECGOST_DH_compute_key(own.get(), peer_key.data(), 65, out.data(), &length), 1);
    EXPECT_EQ(given(), shared);
  }

  EXPECT_EQ(load(nullptr, Bytes(32)), 0);
  EXPECT_EQ(last_error(), 14);
  EXPECT_EQ(take_errors(), (Errors{{75, 140, 75}}));
  EXPECT_EQ(load(other.get(), opaque), 0);
  EXPECT_EQ(load(pse.get(), opaque, 64), 0);
  EXPECT_FALSE(own->d || own->public_point || own->shared_secret);
}

TEST_F(ProtectedKeyById, DoesNotFitA512BitCurve) {
  const CurveId large = CurveId::tc26_512_a;
  const ScriptedRandom script{random.bytes(256)};
  Bytes made(36, 1);
  EXPECT_EQ(ECGOST_generate_key(pse.get(), large, made.data(), out.data(), &length, {}), 0);
  EXPECT_EQ(made, Bytes(36));
  EXPECT_EQ(ECGOST_generate_public_key(pse.get(), large, opaque.data(), out.data(), &length, {}), 0);
  EXPECT_EQ(ECGOST_sign_digest(pse.get(), large, opaque.data(), made.data(), out.data(), &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{75, 144, 75}, {75, 144, 75}, {75, 137, 75}}));

  // A pair that never leaves the object may have any size.
  const Owned<ECDH> ecdh{ECGOST_DH_new(large)};
  ASSERT_EQ(ECGOST_DH_generate_key(ecdh.get(), nullptr, nullptr, nullptr, 0, out.data(), &length, {}), 1);
  EXPECT_EQ(
      ECGOST_DH_generate_key(ecdh.get(), nullptr, opaque.data(), out.data(), 129, out.data(), &length, {}),
      0);
}

TEST_F(ProtectedKeyById, GivesAPublicKeyOf1994) {
  const ParamSet set = *find_param_set(ParamSetId::cryptopro_a);
  const Owned<BIGNUM> y = new_number();
  ::BN_mod_exp(y.get(), number_from_be(set.a).get(), number_from_be(example.bytes("d")).get(),
               number_from_be(set.p).get(), new_number_context().get());
  ASSERT_EQ(GOSTS_generate_public_key(pse.get(), ParamSetId::cryptopro_a, opaque.data(), out.data()), 1);
  EXPECT_EQ(::BN_cmp(number_from_be(ByteView{out}.first(128)).get(), y.get()), 0);

  EXPECT_EQ(GOSTS_generate_public_key(other.get(), ParamSetId::cryptopro_a, opaque.data(), out.data()), 0);
  EXPECT_EQ(take_errors().back(), (std::array{78, 121, 78}));
  EXPECT_EQ(GOSTS_generate_public_key(nullptr, ParamSetId::cryptopro_a, opaque.data(), out.data()), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 121, 108}}));
}

}  // namespace
}  // namespace tarnwell
