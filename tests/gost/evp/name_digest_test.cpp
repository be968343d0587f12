/*
 * Checks the GOST digests of X.509 names, taken either from the DER as it stands or, with the
 * second argument 1, from a name rebuilt in a normal form. The names are made by libcrypto, and
 * the expected digests come from hashing their DER with the gost engine or Bouncy Castle and
 * reversing the result.
 */
#include "gost/evp/name_digest.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/object/registry.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view ivan_ansi = "\xC8\xE2\xE0\xED";  // "Иван" in CP1251
constexpr std::string_view ivan_utf8 = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";

struct Entry {
  int nid;
  int type;
  std::string_view value;
};

/// Built by libcrypto, with exactly these types and bytes.
Owned<X509_NAME> name_of(std::initializer_list<Entry> entries) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  for (const auto& [nid, type, value] : entries) {
    const Owned<ASN1_OBJECT> object = OBJ_nid2obj(Nid{nid});
    // Position -1 appends and set 0 opens a new RDN, so the entries appear in the DER in the order
    // listed.
    EXPECT_EQ(
        ::X509_NAME_add_entry_by_OBJ(name.get(), object.get(), type,
                                     reinterpret_cast<const uint8_t*>(value.data()), value.size(), -1, 0),
        1);
  }
  return name;
}

Bytes der_of_name(const Owned<X509_NAME>& name) {
  const Der der = der_of(::i2d_X509_NAME, name.get());
  return {der.begin(), der.end()};
}

TEST(NameDigest, IsGostR341194OfTheDer) {
  const auto name = name_of({{14, V_ASN1_PRINTABLESTRING, "RU"}, {13, V_ASN1_UTF8STRING, ivan_utf8}});
  // The engine's md_gost94 has the CryptoPro parameters; our own S-box is Param-Z's rows from the third on.
  EXPECT_EQ(taken(X509_NAME_get_digest(name.get(), 0)),
            reversed(ask_gost_engine("dgst", "-md_gost94 -binary", der_of_name(name))));
  EXPECT_EQ(taken(X509_NAME_finger_print(name.get())),
            reversed(ask_bouncy_castle(
                {{"Gost94Hash.withRotatedRows", "Param-Z", "2", to_hex(der_of_name(name))}})[0]));
}

// The digest finds an issuer whose name was written with other string types, in another order, or with
// attributes that are not compared.
TEST(NameDigest, NormalisesOrderTypesAndCharacterSets) {
  // Differs from the normal name in order, in string types and by the extra entry 107, which must
  // drop out. The two entries 18 keep their order between them. The BMP string needs its sv suffix
  // because it holds a zero byte, where a plain literal would be cut; its characters U+0418 and T
  // become D0 98 54 in UTF-8.
  const auto written = name_of({{13, V_ASN1_T61STRING, ivan_ansi},
                                {107, V_ASN1_UTF8STRING, "not compared"},
                                {342, V_ASN1_PRINTABLESTRING, "12345678901"},
                                {18, V_ASN1_BMPSTRING, "\x04\x18\x00\x54"sv},
                                {14, V_ASN1_UTF8STRING, "RU"},
                                {18, V_ASN1_PRINTABLESTRING, "Second"},
                                {48, V_ASN1_UTF8STRING, "a@b.ru"}});
  const auto normal = name_of({{14, V_ASN1_PRINTABLESTRING, "RU"},
                               {18, V_ASN1_UTF8STRING, "\xD0\x98T"},
                               {18, V_ASN1_UTF8STRING, "Second"},
                               {13, V_ASN1_UTF8STRING, ivan_utf8},
                               {342, V_ASN1_NUMERICSTRING, "12345678901"},
                               {48, V_ASN1_IA5STRING, "a@b.ru"}});
  const Bytes expected = reversed(ask_gost_engine("dgst", "-md_gost94 -binary", der_of_name(normal)));
  // The rebuilt name must not depend on the character sets in force, so both names are digested
  // under each of them.
  for (const Symset set : {SYMSET_KOI8, SYMSET_UTF8, SYMSET_UNICODE}) {
    const SymsetScope sets{set, set};
    EXPECT_EQ(taken(X509_NAME_get_digest(written.get(), 1)), expected) << number_of(set);
    // A name already in normal form must come through the rebuilding unchanged.
    EXPECT_EQ(taken(X509_NAME_get_digest(normal.get(), 1)), expected) << number_of(set);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(NameDigest, FailsForWhatCannotBeRebuilt) {
  const auto chinese = name_of({{13, V_ASN1_UTF8STRING, "\xE4\xB8\xAD"}});
  // As it stands the name can be digested; only the rebuilding in the next call fails on this
  // character.
  EXPECT_NE(Owned<BUFFER>{X509_NAME_get_digest(chinese.get(), 0)}, nullptr);
  EXPECT_EQ(X509_NAME_get_digest(chinese.get(), 1), nullptr);
  EXPECT_EQ(X509_NAME_get_digest(nullptr, 0), nullptr);
  EXPECT_EQ(X509_NAME_finger_print(nullptr), nullptr);
  // One list covers the failed rebuilding and both null names, so it depends on the order of the
  // calls above.
  EXPECT_EQ(take_errors(),
            (Errors{{11, 137, 12}, {66, 385, 12}, {66, 386, 12}, {66, 237, 12}, {66, 237, 66}}));
}

}  // namespace
}  // namespace tarnwell
