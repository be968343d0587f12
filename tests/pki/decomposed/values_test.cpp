/*
 * Checks the functions that turn single libcrypto values into plain ones: strings, IP addresses,
 * object identifiers, integers, times and attributes. Strings and attributes depend on the output
 * character set, so their tests open a SymsetScope before parsing. The tests build their sources
 * directly, which allows content that does not fit its type.
 */
#include "pki/decomposed/values.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// Input and output are in hexadecimal because the outputs are in different character sets and
// would not be readable side by side in one source file.
struct StringCase {
  int type;
  std::string value;  ///< Hexadecimal.
  Symset out;
  std::optional<std::string> text;  ///< Hexadecimal; none where the string has no text.
};

TEST(DecomposedValues, GiveStringsAsThePrintersShowThem) {
  // "Я" is D0 AF in UTF-8 and 04 2F in UCS-2; DF in CP1251, F1 in KOI8-R (RFC 1489) and 9F in CP866.
  const StringCase cases[] = {
      {V_ASN1_UTF8STRING, "d0af", SYMSET_UTF8, "d0af"},
      {V_ASN1_UTF8STRING, "d0af", SYMSET_KOI8, "f1"},
      {V_ASN1_UTF8STRING, "d0af", SYMSET_ANSI, "df"},
      {V_ASN1_UTF8STRING, "d0af", SYMSET_OEM, "9f"},
      {V_ASN1_BMPSTRING, "042f", SYMSET_KOI8, "f1"},
      // The 8-bit types hold CP1251 as it is, the printable ones too.
      {V_ASN1_T61STRING, "df", SYMSET_UTF8, "d0af"},
      {V_ASN1_PRINTABLESTRING, "df", SYMSET_KOI8, "f1"},
      {V_ASN1_IA5STRING, "616263", SYMSET_KOI8, "616263"},
      // Other types in hexadecimal: "0A FF ".
      {V_ASN1_OCTET_STRING, "0aff", SYMSET_UTF8, "304120464620"},
      {V_ASN1_UTF8STRING, "", SYMSET_UTF8, ""},
      // CP1251 has no 中, nor is UCS-2 an 8-bit output.
      {V_ASN1_UTF8STRING, "e4b8ad", SYMSET_UTF8, std::nullopt},
      {V_ASN1_UTF8STRING, "d0af", SYMSET_UNICODE, std::nullopt},
  };
  for (const auto& [type, value, out, text] : cases) {
    // Opened anew for every row, since the output set is what varies; the input set stays UTF-8.
    const SymsetScope set{SYMSET_UTF8, out};
    const Owned<ASN1_STRING> string = make_asn1_string(type, from_hex(value));
    const Owned<ATTRIBUTE> node{ASN1_STRING_parse(string.get())};
    // Drops whatever a refused row left in the queue, so that it does not reach later checks.
    take_errors();
    // Stops on a disagreement either way, so below this line a node and an expected text exist
    // together or not at all.
    ASSERT_EQ(node != nullptr, text.has_value()) << type << ' ' << value;
    if (!node) continue;
    EXPECT_EQ(node->nid, Nid::undef);
    EXPECT_EQ(node->type, type);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(to_hex(node->value.bytes()), *text) << type << ' ' << value;
    // Holds for the empty string too: its data is a real pointer to a terminating zero, not null.
    ASSERT_NE(node->value.data, nullptr);
    // The zero stands just past the text and is not counted in length.
    EXPECT_EQ(node->value.data[node->value.length], 0);
  }
  EXPECT_EQ(ASN1_STRING_parse(nullptr), nullptr);
}

// The length alone decides the form: 4 bytes are an address, 8 an address and its mask. The other
// lengths tried here, 0, 3 and the 16 of IPv6, give null.
TEST(DecomposedValues, GiveAddressesWithTheirMasks) {
  const std::pair<std::string, const char*> cases[] = {
      {"0a000001", "10.0.0.1"},
      {"c0a80000ffff0000", "192.168.0.0/255.255.0.0"},
      {"ffffffff", "255.255.255.255"},
      {"20010db8000000000000000000000001", nullptr},
      {"0a0000", nullptr},
      {"", nullptr},
  };
  for (const auto& [address, text] : cases) {
    const Owned<ASN1_STRING> octets = make_asn1_string(V_ASN1_OCTET_STRING, from_hex(address));
    const Owned<BUFFER> parsed{IP_ADDRESS_parse(octets.get())};
    if (text == nullptr) {
      EXPECT_EQ(parsed, nullptr) << address;
    } else {
      ASSERT_NE(parsed, nullptr) << address;
      EXPECT_EQ(parsed->text(), text);
    }
  }
}

TEST(DecomposedValues, GiveObjectsWithTheRegistrysNames) {
  // Sixty arcs of 2^32 - 1: longer than any fixed area the dotted text might have been built in.
  std::string long_oid = "1.2";
  // Gives 3 + 60 × 11 = 663 characters.
  for (int arc = 0; arc < 60; ++arc) long_oid += ".4294967295";

  const std::tuple<std::string, Nid, const char*> cases[] = {
      {"1.2.643.7.1.1.1.1", Nid::gost3410_2012_256, "GOST3410-12-256"},
      {"2.5.29.37.0", Nid::any_extended_key_usage, "anyExtendedKeyUsage"},
      {"1.2.3.4", Nid::undef, nullptr},
      {long_oid, Nid::undef, nullptr},
  };
  for (const auto& [dotted, nid, short_name] : cases) {
    const Owned<ASN1_OBJECT> object{::OBJ_txt2obj(dotted.c_str(), 1)};
    const Owned<CADB_OID> oid{ASN1_OBJECT_parse(object.get())};
    ASSERT_NE(oid, nullptr) << dotted;
    EXPECT_EQ(oid->nid, nid);
    EXPECT_EQ(oid->oid->text(), dotted);
    // Null becomes "" on both sides, because a std::string cannot be made from a null pointer.
    EXPECT_EQ(oid->sn == nullptr ? "" : oid->sn, std::string{short_name == nullptr ? "" : short_name});
    // Compares pointers, not characters: ln must be the registry's own string.
    EXPECT_EQ(oid->ln, nid == Nid::undef ? nullptr : OBJ_nid2ln(nid));
  }
  const Owned<ASN1_OBJECT> empty{::ASN1_OBJECT_new()};
  EXPECT_EQ(ASN1_OBJECT_parse(empty.get()), nullptr);
  EXPECT_EQ(ASN1_OBJECT_parse(nullptr), nullptr);
}

// Numbers outside the range of int stop at its nearer end: 2147483648 becomes INT_MAX, and
// -2147483649 INT_MIN.
TEST(DecomposedValues, ReadNumbersAlikeInEveryBuild) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"-5", -5},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"18446744073709551617", INT_MAX},
      {"-18446744073709551617", INT_MIN},
  };
  for (const auto& [decimal, value] : cases) {
    // Must start as null, which makes BN_dec2bn allocate the number; owned then frees it.
    BIGNUM* number = nullptr;
    ASSERT_GT(::BN_dec2bn(&number, decimal), 0);
    const Owned<BIGNUM> owned{number};
    const Owned<ASN1_STRING> integer{::BN_to_ASN1_INTEGER(number, nullptr)};
    const Owned<ASN1_STRING> enumerated{::BN_to_ASN1_ENUMERATED(number, nullptr)};
    EXPECT_EQ(int_of(integer.get()), value) << decimal;
    EXPECT_EQ(int_of_enumerated(enumerated.get()), value) << decimal;
  }
  // A missing integer cannot be told from a stored 0 by this result.
  EXPECT_EQ(int_of(nullptr), 0);

  // The content bytes, without the sign, as libcrypto keeps them.
  const Owned<ASN1_STRING> negative{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set_int64(negative.get(), -0x0102);
  // -0x0102 gives the bytes 01 02, so the sign has to be taken from the source if it matters.
  const Owned<BUFFER> magnitude{ASN1_INTEGER_parse(negative.get())};
  EXPECT_EQ(to_hex(magnitude->bytes()), "0102");
}

TEST(DecomposedValues, ReadTimesInUtc) {
  const Owned<ASN1_STRING> utc =
      make_asn1_string(V_ASN1_UTCTIME, bytes_of(std::string_view{"491231235959Z"}));
  // The caller owns the result and frees it with delete. The two-digit year 49 is read as 2049, so
  // tm_year is 149.
  const std::unique_ptr<tm> time{ASN1_TIME_parse(utc.get())};
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->tm_year + 1900, 2049);
  EXPECT_EQ(time->tm_sec, 59);

  const Owned<ASN1_STRING> bad =
      make_asn1_string(V_ASN1_GENERALIZEDTIME, bytes_of(std::string_view{"20201301000000Z"}));
  EXPECT_EQ(ASN1_TIME_parse(bad.get()), nullptr);
  EXPECT_EQ(ASN1_TIME_parse(nullptr), nullptr);
}

// Builds an attribute with any number of values. Type 0 makes the attribute without a value, so an
// empty list gives an empty set; the loop then adds one value at a time.
Owned<X509_ATTRIBUTE> attribute_of(Nid nid, const std::vector<std::pair<int, std::string>>& values) {
  Owned<X509_ATTRIBUTE> attribute{
      ::X509_ATTRIBUTE_create_by_OBJ(nullptr, OBJ_nid2obj(nid).get(), 0, nullptr, 0)};
  for (const auto& [type, value] : values) {
    ::X509_ATTRIBUTE_set1_data(attribute.get(), type, value.data(), static_cast<int>(value.size()));
  }
  return attribute;
}

// A node has room for one value, so attributes with none or two are refused, as is a time, which
// is not text.
TEST(DecomposedValues, TakeAttributesOfOneTextValue) {
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  const Owned<X509_ATTRIBUTE> country = attribute_of(Nid::country_name, {{V_ASN1_PRINTABLESTRING, "RU"}});
  const Owned<ATTRIBUTE> node{X509_ATTRIBUTE_parse(country.get())};
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->nid, Nid::country_name);
  EXPECT_EQ(node->value.text(), "RU");
  EXPECT_EQ(node->type, V_ASN1_PRINTABLESTRING);

  const Owned<X509_ATTRIBUTE> none = attribute_of(Nid::country_name, {});
  const Owned<X509_ATTRIBUTE> two =
      attribute_of(Nid::country_name, {{V_ASN1_PRINTABLESTRING, "RU"}, {V_ASN1_PRINTABLESTRING, "BY"}});
  const Owned<X509_ATTRIBUTE> time =
      attribute_of(Nid::country_name, {{V_ASN1_GENERALIZEDTIME, "19700101120000Z"}});
  // The cast gives the null the same type as the other pointers, which a braced list in a range
  // loop needs.
  for (const X509_ATTRIBUTE* refused :
       {none.get(), two.get(), time.get(), static_cast<X509_ATTRIBUTE*>(nullptr)}) {
    EXPECT_EQ(X509_ATTRIBUTE_parse(refused), nullptr);
  }
}

}  // namespace
}  // namespace tarnwell
