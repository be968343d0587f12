#include "frame/object/registry.h"

#include <gtest/gtest.h>

#include "frame/base/flags.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

constexpr int nid_count = 425;

int nid_of_text(const char* text) { return number_of(OBJ_obj2nid(OBJ_txt2obj(text).get())); }

TEST(Registry, GivesNamesAndOids) {
  EXPECT_STREQ(OBJ_nid2sn(Nid{176}), "RUS-HASH");
  EXPECT_STREQ(OBJ_nid2ln(Nid{288}), "CryptoPro-GostR3411-94");
  EXPECT_EQ(to_hex(oid_of(Nid{388})), "2a85030701010101");
  EXPECT_EQ(dotted_oid(OBJ_nid2obj(Nid{176}).get()), dotted_oid(OBJ_nid2obj(Nid{171}).get()) + ".1.2.1");
  EXPECT_STREQ(OBJ_nid2sn(Nid{13}), "CN");
  EXPECT_STREQ(OBJ_nid2sn(Nid{16}), "SP");
  EXPECT_STREQ(OBJ_nid2sn(Nid{48}), "Email");
  EXPECT_STREQ(OBJ_nid2sn(Nid{99}), "givenName");
  EXPECT_STREQ(OBJ_nid2sn(Nid{106}), "T");
  EXPECT_STREQ(OBJ_nid2sn(Nid{146}), "pbeWithSHA1And3-KeyTripleDES-CBC");
  EXPECT_EQ(OBJ_ln2nid("Authority Key Identifier"), Nid{90});
}

TEST(Registry, FindsEveryObjectByItsOidAndNamesSaveWhereTwoShareThem) {
  using Pairs = std::vector<std::pair<int, int>>;
  Pairs by_oid, by_short_name, by_long_name;
  for (int number = 1; number < nid_count; ++number) {
    const Nid nid{number};
    const auto note = [&](Pairs& pairs, Nid found) {
      if (found != nid) pairs.emplace_back(number, number_of(found));
    };
    if (!oid_of(nid).empty()) note(by_oid, OBJ_obj2nid(OBJ_nid2obj(nid).get()));
    if (OBJ_nid2sn(nid) != nullptr) note(by_short_name, OBJ_sn2nid(OBJ_nid2sn(nid)));
    if (OBJ_nid2ln(nid) != nullptr) note(by_long_name, OBJ_ln2nid(OBJ_nid2ln(nid)));
  }
  EXPECT_EQ(by_oid, (Pairs{{125, 262}, {167, 254}, {289, 413}}));
  EXPECT_EQ(by_short_name, (Pairs{{389, 395}, {394, 388}}));
  EXPECT_EQ(by_long_name, (Pairs{{167, 254}}));
}

TEST(Registry, EncodesEveryOidOfItsTable) {
#define CHECK_ROW(number, enumerator, short_name, long_name, oid) {number, oid},
#define TARNWELL_PRIVATE_ARC ""
  const std::pair<int, const char*> rows[] = {TARNWELL_OBJECTS(CHECK_ROW)};
  const std::string arc = dotted_oid(OBJ_nid2obj(Nid::korvel).get());
  for (const auto& [number, oid] : rows) {
    const std::string expected = oid == nullptr ? "" : *oid == '.' || *oid == '\0' ? arc + oid : oid;
    EXPECT_EQ(dotted_oid(OBJ_nid2obj(Nid{number}).get()), expected) << number;
  }
}

TEST(Registry, TellsEmptyObjectsFromAbsentOnes) {
  for (const int absent : {-1, 118, 363, 374, 375, nid_count}) {
    EXPECT_EQ(OBJ_nid2obj(Nid{absent}), nullptr) << absent;
    EXPECT_EQ(OBJ_nid2sn(Nid{absent}), nullptr) << absent;
  }
  const auto empty = OBJ_nid2obj(Nid{376});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(OBJ_obj2nid(empty.get()), Nid::undef);
  EXPECT_EQ(OBJ_nid2ln(Nid{376}), nullptr);
  EXPECT_EQ(OBJ_obj2nid(nullptr), Nid::undef);
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(Registry, ReadsAndWritesTextWithoutLibcryptosNumbersOrNames) {
  EXPECT_EQ(nid_of_text("1.2.643.7.1.1.1.1"), 388);
  EXPECT_EQ(nid_of_text("Hold Instruction Reject"), 219);
  EXPECT_EQ(nid_of_text("SNILS"), 342);
  for (const char* unknown : {"ST", "ED25519", "AES-128-CFB1", "", "3.1"}) {
    EXPECT_EQ(OBJ_txt2obj(unknown), nullptr) << unknown;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);

  EXPECT_EQ(nid_of_text("1.3.101.112"), 0);
  EXPECT_EQ(long_name_or_oid(OBJ_txt2obj("1.3.101.112").get()), "1.3.101.112");
  EXPECT_EQ(long_name_or_oid(OBJ_txt2obj("2.5.4.9").get()), "streetAddress");
  EXPECT_EQ(short_name_or_oid(OBJ_nid2obj(Nid::prime256v1).get()), "1.2.840.10045.3.1.7");
}

}  // namespace
}  // namespace tarnwell
