/*
 * Checks X9.42 key derivation against known answers and the validation of public values against a
 * tiny group worked out by hand. For each answer the encoded OTHER_INFO is compared before the
 * derived key, so a mismatch shows which stage went wrong. Refusals are checked for their return
 * value and for the errors they leave or do not leave.
 */
#include "gost/wrap/x942.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/validation.h"
#include "gost/r3410/examples.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

TEST(X942, DerivesTheKnownAnswers) {
  for (const auto& [section, digest] :
       {std::pair{"rfc2631-kdf-sha1", EVP_sha1()}, {"rfc2631-kdf-gostr3411-94", EVP_cp_r3411_94_invert()}}) {
    for (const KnownAnswer& answer : known_answers("key-wrap.txt", section)) {
      SCOPED_TRACE(answer.where);
      const Nid wrap = nid_of(answer.bytes("wrap_oid"));
      const Bytes zz = answer.bytes("zz");
      Bytes kek(answer.bytes("kek").size());

      // The length is in bits: a key of 24 bytes gives 192.
      X942_OTHER_INFO info{{wrap, 1}, std::nullopt, static_cast<uint32_t>(8 * kek.size())};
      // Stays null when the answer has no party_a_info, which the derivation takes as absent.
      Owned<ASN1_STRING> party_a_info;
      if (answer.has("party_a_info")) {
        info.party_a_info = answer.bytes("party_a_info");
        party_a_info = make_asn1_string(V_ASN1_OCTET_STRING, *info.party_a_info);
      }
      EXPECT_EQ(encoded(i2d_X942_OTHER_INFO, &info), answer.text("other_info_1"));
      EXPECT_EQ(
          X942_kek_generate(digest, zz.data(), zz.size(), wrap, kek.data(), kek.size(), party_a_info.get()),
          std::ssize(kek));
      EXPECT_EQ(kek, answer.bytes("kek"));
    }
  }
}

TEST(X942, NeedsALengthAndAnAlgorithmWithAnOid) {
  uint8_t bytes[24] = {};
  EXPECT_EQ(X942_kek_generate(EVP_sha1(), bytes, 24, Nid::des_ede3_wrap, bytes, 0, nullptr), 0);
  // A zero length fails without an error entry, whereas the unknown algorithm below leaves one.
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(X942_kek_generate(EVP_sha1(), bytes, 24, Nid{9999}, bytes, 24, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{33, 116, 33}}));
}

TEST(X942, APublicValueMustLieInTheSubgroup) {
  // Modulo 23, the powers of 2 have order 11.
  for (const auto& [y, is_valid] : {std::pair{2, 1}, {13, 1}, {0, 0}, {1, 0}, {5, 0}, {22, 0}, {25, 0}}) {
    // 2 to the 7th is 128, or 13 modulo 23, so 13 passes; 5 to the 11th gives 22 instead of 1, so
    // 5 fails. 25 equals 2 modulo 23 but lies out of range, and 1 is refused although it is a
    // power of 2.
    SCOPED_TRACE(y);
    DSA* dsa = ::DSA_new();
    ::DSA_set0_pqg(dsa, new_number(23).release(), new_number(11).release(), new_number(2).release());
    ::DSA_set0_key(dsa, new_number(y).release(), nullptr);
    const Owned<EVP_PKEY> record{EVP_PKEY_new()};
    // The record takes over dsa, which is why only the record is held by an Owned.
    ASSERT_TRUE(EVP_PKEY_assign(record.get(), Nid::dsa, dsa));
    EXPECT_EQ(X942_pubkey_validation(record.get()), is_valid);
  }
  for (const Nid type : {Nid::r3410, Nid::gost3410_94}) {
    const Owned<EVP_PKEY> record{EVP_PKEY_new()};
    ASSERT_TRUE(EVP_PKEY_assign(record.get(), type, annex_key().release()));
    EXPECT_EQ(X942_pubkey_validation(record.get()), type == Nid::r3410);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
