#include "gost/r3410/dh.h"

#include <gtest/gtest.h>

#include "gost/r3410/examples.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

std::string hex_of(const auto& number) { return to_hex(shortest_bytes(number)); }

/// Small enough to check by hand: 4 has order 131 modulo 263.
Owned<DH> small_key(BN_ULONG x) {
  Owned<DH> key{DH_new()};
  key->p = new_number(263);
  key->q = new_number(131);
  key->g = new_number(4);
  key->priv_key.reset(BN_mask(new_number(x).get()));
  return key;
}

TEST(DiffieHellman, AgreesWithJavasArithmeticAlsoAfterTheParametersChange) {
  const ScriptedRandom generator{TestRandom{}.bytes(4096)};
  DH alice;
  DH bob;
  std::vector<Question> questions;
  std::vector<Bytes> ours;
  for (const ParamSetId id : {ParamSetId::cryptopro_xch_a, ParamSetId::dh}) {
    for (DH* key : {&alice, &bob}) ASSERT_TRUE(DH_nid2params(key, id) && DH_generate_key(key));
    Bytes shared(128);
    const int length = DH_compute_key(shared.data(), bob.pub_key.get(), &alice);
    ASSERT_GT(length, 0);
    shared.resize(length);
    EXPECT_EQ(DH_compute_key(nullptr, alice.pub_key.get(), &bob), length);
    EXPECT_EQ(shortest_bytes(bob.shared), shared);

    questions.push_back({"Gost94.power", hex_of(alice.g), hex_of(alice.priv_key), hex_of(alice.p)});
    questions.push_back({"Gost94.power", hex_of(bob.pub_key), hex_of(alice.priv_key), hex_of(alice.p)});
    ours.insert(ours.end(), {shortest_bytes(alice.pub_key), shared});
  }
  EXPECT_EQ(ours, ask_bouncy_castle(questions));
}

TEST(DiffieHellman, TheSharedValueHasNoLeadingZeros) {
  Bytes shared(2, 0xEE);
  EXPECT_EQ(DH_compute_key(shared.data(), new_number(4).get(), small_key(3).get()), 1);
  EXPECT_EQ(to_hex(shared), "40ee");
}

TEST(DiffieHellman, APrivateValueAtTheBoundIsRedrawn) {
  const Owned<DH> key = small_key(1);
  const ScriptedRandom generator{from_hex("83ff03"
                                          "01060105")};
  ASSERT_EQ(DH_generate_key(key.get()), 1);
  EXPECT_EQ(hex_of(key->priv_key), "03");
  EXPECT_EQ(hex_of(key->pub_key), "40");

  key->q.reset();
  ASSERT_EQ(DH_generate_key(key.get()), 1);
  EXPECT_EQ(hex_of(key->priv_key), "0105");

  EXPECT_EQ(DH_generate_key(key.get()), 0);
  EXPECT_EQ(take_errors().back(), (std::array{5, 103, 3}));
  EXPECT_FALSE(key->priv_key || key->pub_key);

  key->p = new_number(264);
  EXPECT_EQ(DH_generate_key(key.get()), 0);
  EXPECT_EQ(last_error(), 14);
  EXPECT_EQ(take_errors(), (Errors{{5, 103, 3}}));
}

TEST(DiffieHellman, AnUnsoundPeerIsRefused) {
  const ScriptedRandom generator{Bytes(100, 1)};
  for (const bool with_q : {true, false}) {
    // 0x106 is p - 1, 0x10b is p + 4, and 5 has order 2q.
    for (const std::string y : {"0", "1", "106", "107", "10b", "-4", "5"}) {
      if (y == "5" && !with_q) continue;
      SCOPED_TRACE(y);
      const Owned<DH> key = small_key(3);
      if (!with_q) key->q.reset();
      ASSERT_EQ(DH_compute_key(nullptr, key->g.get(), key.get()), 1);

      key->pub_key = number_from_hex(y.c_str());
      EXPECT_EQ(DH_compute_key(nullptr, key->pub_key.get(), key.get()), -1);
      EXPECT_EQ(take_errors(), (Errors{{5, 102, 3}}));
      EXPECT_FALSE(key->shared);
      EXPECT_EQ(EG_compute_key(key->priv_key.get(), key.get()), 0);
      EXPECT_EQ(last_error(), 14);
      EXPECT_EQ(take_errors(), (Errors{{5, 107, 3}, {5, 107, 5}}));
      EXPECT_EQ(EG_generate_key(key->pub_key.get(), key.get()), 0);
      EXPECT_EQ(take_errors(), (Errors{{5, 106, 5}}));
    }
  }
}

TEST(DiffieHellman, AnOrderAboveTheModulusIsRefused) {
  const ScriptedRandom generator{Bytes(100, 1)};
  const Owned<DH> key = small_key(3);
  ::BN_lshift(key->q.get(), key->q.get(), 2);  // A multiple of any length would pass the test of the peer.
  EXPECT_EQ(DH_compute_key(nullptr, key->g.get(), key.get()), -1);
  EXPECT_EQ(DH_generate_key(key.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{5, 102, 3}, {5, 103, 3}}));
}

TEST(DiffieHellman, ElGamalGivesBothSidesTheSameValue) {
  const KnownAnswer example = annex_example();
  const Owned<GOSTS> recipient = annex_key();
  const Owned<DH> sender{R3410_dup_DH(recipient.get())};
  const ScriptedRandom generator{from_hex(std::string(62, '0') + "01" + example.text("k"))};
  ASSERT_EQ(EG_generate_key(sender->pub_key.get(), sender.get()), 1);
  EXPECT_EQ(hex_of(sender->pub_key), example.text("a"));
  EXPECT_EQ(hex_of(sender->priv_key), example.text("y"));

  ASSERT_EQ(EG_generate_key(recipient->y.get(), sender.get()), 1);
  const Owned<DH> receiver{R3410_dup_DH(recipient.get())};
  receiver->pub_key = copy_of(sender->pub_key.get());
  ASSERT_EQ(EG_compute_key(recipient->x.get(), receiver.get()), 1);
  EXPECT_EQ(hex_of(receiver->shared), hex_of(sender->priv_key));
}

TEST(DiffieHellman, AnOpaqueOrZeroPrivateValueIsNeitherCopiedNorUsed) {
  const Owned<GOSTS> source = annex_key();
  const Owned<DH> clear{R3410_dup_DH(source.get())};
  EXPECT_EQ(hex_of(clear->priv_key), annex_example().text("x"));
  EXPECT_EQ(clear->length, 256);

  source->opaque_mac = new_number(1);
  const Owned<DH> opaque{R3410_dup_DH(source.get())};
  source->opaque_mac.reset();
  source->x.reset(BN_mask(new_number().get()));
  const Owned<DH> zero{R3410_dup_DH(source.get())};
  for (DH* key : {opaque.get(), zero.get()}) {
    EXPECT_EQ(DH_compute_key(nullptr, source->y.get(), key), -1);
    EXPECT_EQ(take_errors(), (Errors{{5, 102, 100}}));
  }

  EXPECT_EQ(DH_compute_key(nullptr, new_number(4).get(), small_key(0).get()), -1);
  EXPECT_EQ(EG_compute_key(source->x.get(), clear.get()), 0);
}

}  // namespace
}  // namespace tarnwell
