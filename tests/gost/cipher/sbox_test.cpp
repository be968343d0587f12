/*
 * Checks the lookups between S-boxes, their ids and their NIDs, and pins the contents of the sets.
 * Published sets are compared byte by byte with known answers, while the library's own sets are
 * compared through a ciphertext computed by Bouncy Castle. A failed lookup shows in its return
 * value and in last_error, and leaves the error queue empty.
 */
#include "gost/cipher/sbox.h"

#include <gtest/gtest.h>

#include <set>

#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

// A missing set becomes the text "null", so the comparison fails with a readable message instead
// of reading 64 bytes through a null pointer.
std::string hex_of_sbox(const uint8_t* sbox) { return sbox == nullptr ? "null" : to_hex(bytes_at(sbox, 64)); }

TEST(Sbox, PublishedSetsAreFoundByIdAndNid) {
  struct Case {
    const char* name;
    int id;
    int nid;
  };
  for (const auto [name, id, nid] : {Case{"cryptopro-a", 32, 291},
                                     {"cryptopro-b", 33, 292},
                                     {"cryptopro-c", 34, 293},
                                     {"cryptopro-d", 35, 294},
                                     {"tc26-z", 37, 412}}) {
    const Bytes sbox = published_sbox(name);
    EXPECT_EQ(hex_of_sbox(GOSTE_nid2sbox(SboxId{id})), to_hex(sbox)) << name;
    EXPECT_EQ(hex_of_sbox(CP_GOSTE_nid2sbox(Nid{nid})), to_hex(sbox)) << name;
    EXPECT_EQ(CP_GOSTE_sbox2nid(sbox.data()), Nid{nid}) << name;
  }
  EXPECT_EQ(hex_of_sbox(GOSTH_nid2sbox(SboxId{22})), to_hex(published_sbox("hash-cryptopro")));
  EXPECT_EQ(hex_of_sbox(GOSTH_nid2sbox(SboxId{23})), to_hex(published_sbox("hash-test")));
  EXPECT_EQ(GOSTE_nid2sbox(SboxId{23}), GOSTH_get_test_sbox());
  // NIDs 376 to 381 run parallel to ids 36 to 41, and both lookups must return the very same
  // pointer.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(CP_GOSTE_nid2sbox(Nid{376 + i}), GOSTE_nid2sbox(SboxId{36 + i}));
    EXPECT_EQ(TC26_GOSTE_nid2sbox(Nid{376 + i}), GOSTE_nid2sbox(SboxId{36 + i}));
  }
  // A null set gives undef without setting last_error, unlike a set that is present but has no
  // NID.
  EXPECT_EQ(CP_GOSTE_sbox2nid(nullptr), Nid::undef);
  EXPECT_EQ(last_error(), 0);
}

TEST(Sbox, WhatIsUnknownLeavesLastError13) {
  bool (*const lookups[])() = {
      [] { return GOSTE_nid2sbox(SboxId{21}) != nullptr; },
      [] { return GOSTE_nid2sbox(SboxId{30}) != nullptr; },
      [] { return GOSTH_nid2sbox(SboxId{31}) != nullptr; },
      [] { return CP_GOSTE_nid2sbox(Nid{290}) != nullptr; },
      [] { return TC26_GOSTE_nid2sbox(Nid{291}) != nullptr; },
      [] { return CP_GOSTE_sbox2nid(TC26_GOSTE_get_sbox_A()) != Nid::undef; },
      [] { return CP_GOSTE_set_sbox(Nid{290}) != 0; },
  };
  for (const auto finds : lookups) {
    EXPECT_FALSE(finds());
    EXPECT_EQ(last_error(), 13);
    EXPECT_EQ(take_errors(), Errors{});
  }
  // The refused NID 290 above has left the default where it was.
  EXPECT_EQ(CP_GOSTE_get_sbox(), CP_GOSTE_get_sbox_A());
}

// Stored keys depend on these eight.
TEST(Sbox, OwnSetsArePinnedByBouncyCastleAndAllDiffer) {
  struct Case {
    const uint8_t* sbox;
    const char* published;
    int first_row;
  };
  const Case cases[] = {
      {GOSTE_nid2sbox(SboxId{31}), "Param-Z", 1}, {GOSTH_nid2sbox(SboxId{21}), "Param-Z", 2},
      {GOSTE_nid2sbox(SboxId{36}), "Param-Z", 3}, {GOSTE_nid2sbox(SboxId{38}), "Param-Z", 4},
      {GOSTE_nid2sbox(SboxId{39}), "Param-Z", 5}, {GOSTE_nid2sbox(SboxId{40}), "Param-Z", 6},
      {GOSTE_nid2sbox(SboxId{41}), "Param-Z", 7}, {SelTab.data(), "E-A", 1},
  };
  const Bytes key = TestRandom{}.bytes(32);
  const Bytes block = from_hex("0001020304050607");
  std::vector<Question> questions;
  std::vector<Bytes> ours;
  for (const auto& [sbox, published, first_row] : cases) {
    // Questions and results are compared as whole vectors, so both must be filled in the same
    // order.
    questions.push_back({"Gost28147.encryptWithRotatedRows", published, std::to_string(first_row),
                         to_hex(key), to_hex(block)});
    ours.push_back(run_whole(keyed_context(GosteMode::ecb, 1, key, {}, bytes_at(sbox, 64)), block));
  }
  EXPECT_EQ(ours, ask_bouncy_castle(questions));

  std::set<Sbox> distinct{SelTab};
  for (const SharedSbox& shared : shared_sboxes()) distinct.insert(*shared.sbox);
  // A std::set drops equal values, so two sets with the same contents would bring the count below
  // 15.
  EXPECT_EQ(distinct.size(), 15U);
}

}  // namespace
}  // namespace tarnwell
