/*
 * Checks how a key record, an EVP_PKEY, maps algorithm nids to key types, owns the key put into
 * it, and reports bits and signature size. A successful EVP_PKEY_assign moves the caller's
 * reference into the record and drops the key held before; a refused one leaves the reference with
 * the caller. Calls expected to succeed therefore pass a reference of their own.
 */
#include "gost/key/key.h"

#include <gtest/gtest.h>

#include <map>

#include "frame/base/flags.h"
#include "gost/r3410/examples.h"
#include "support/curves.h"

namespace tarnwell {
namespace {

TEST(KeyRecord, EveryNidHasItsKeyTypeOrNone) {
  const std::map<int, int> types = {
      {6, 6},     {19, 6},    {369, 6},   {370, 6},   {371, 6},   {372, 6},   {28, 28},   {66, 116},
      {67, 116},  {70, 116},  {113, 116}, {116, 116}, {177, 177}, {178, 177}, {181, 181}, {182, 181},
      {271, 271}, {273, 271}, {272, 272}, {274, 272}, {388, 388}, {394, 388}, {389, 389}, {395, 389},
  };
  for (int nid = 0; nid < 430; ++nid) {
    EXPECT_EQ(number_of(EVP_PKEY_type(static_cast<Nid>(nid))), types.contains(nid) ? types.at(nid) : 0)
        << nid;
  }
}

TEST(KeyRecord, HoldsOneReferenceToAKeyOfTheRightKind) {
  const Owned<GOSTS> old_key = annex_key();
  const Owned<ECGOST> new_key{ECGOST_new(nullptr)};
  Shared<EVP_PKEY> record{EVP_PKEY_new()};
  // A GOSTS key under an elliptic nid, and the reverse, are refused, so the plain get() pointers
  // stay owned by the test.
  EXPECT_EQ(EVP_PKEY_assign(record.get(), Nid::gost3410_2001, old_key.get()), 0);
  EXPECT_EQ(EVP_PKEY_assign(record.get(), Nid::r3410, new_key.get()), 0);
  EXPECT_EQ(EVP_PKEY_size(record.get()) + EVP_PKEY_bits(record.get()), 0);

  ASSERT_EQ(EVP_PKEY_assign(record.get(), Nid::r3410_with_r3411, add_reference(old_key.get())), 1);
  EXPECT_EQ(record->type, Nid::r3410);
  EXPECT_EQ(record->save_type, Nid::r3410_with_r3411);
  EXPECT_EQ(key_in<GOSTS>(record.get()), old_key.get());
  EXPECT_EQ(key_in<ECGOST>(record.get()), nullptr);

  ASSERT_EQ(EVP_PKEY_assign(record.get(), Nid::ecr3410, add_reference(new_key.get())), 1);
  EXPECT_EQ(old_key->references.value(), 1);
  // Copying the handle shares the record, not the key: new_key stays at 2 references until the
  // last handle goes.
  Shared<EVP_PKEY> second = record;
  record.reset();
  EXPECT_EQ(new_key->references.value(), 2);
  second.reset();
  EXPECT_EQ(new_key->references.value(), 1);
}

TEST(KeyRecord, SizesFollowTheTypeAndTheParameters) {
  const Owned<EVP_PKEY> record{EVP_PKEY_new()};
  const auto sizes = [&](int nid, auto* key) {
    EXPECT_EQ(EVP_PKEY_assign(record.get(), static_cast<Nid>(nid), key), 1);
    return std::pair{EVP_PKEY_bits(record.get()), EVP_PKEY_size(record.get())};
  };
  const Owned<ECURVE> big = make_curve(ECGOST_get_gost3410_2012_512_paramSetA());
  // 72 is DER at its longest: 2 + 2 * (2 + 33), with a zero byte before each 32-byte number. The
  // 64 below is two bare 32-byte numbers.
  EXPECT_EQ(sizes(181, ECGOST_new(nullptr)), std::pair(256, 72));
  EXPECT_EQ(sizes(271, ECGOST_new(nullptr)), std::pair(256, 64));
  EXPECT_EQ(sizes(389, ECGOST_new(big.get())), std::pair(512, 128));
  EXPECT_EQ(sizes(388, ECGOST_new_null()), std::pair(0, 0));
  EXPECT_EQ(sizes(177, annex_key().release()), std::pair(512, 72));
  EXPECT_EQ(sizes(272, annex_key().release()), std::pair(512, 64));

  GOSTS* bare = GOSTS_new();
  // With y = 5 alone, binary 101, the record counts 3 bits and has a signature size of 0.
  bare->y = new_number(5);
  EXPECT_EQ(sizes(272, bare), std::pair(3, 0));
}

}  // namespace
}  // namespace tarnwell
