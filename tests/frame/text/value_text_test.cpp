/*
 * Checks the text that ASN1_STRING_get_value makes of a string for a chosen output set. Every case
 * goes through value_in, which sets the character sets, builds the string from hex and returns the
 * result as hex, so expectations do not depend on the encoding of this source. Text types are
 * converted, other types are dumped in hex, and failures are judged by the errors they queue.
 */
#include "frame/text/value_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "frame/asn1/string.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// The letters of "Иван" and the numero sign in the published code pages: CP1251 C8 E2 E0 ED and B9, KOI8-R
// (RFC 1489) E9 D7 C1 CE and, for want of the sign, BF; CP866 88 A2 A0 AD and FC.
constexpr char ivan_utf8[] = "d098d0b2d0b0d0bd";

// A failed call gives nullopt, which stays distinct from the empty text of an empty value.
std::optional<std::string> value_in(Symset set, int type, const std::string& hex) {
  const SymsetScope sets{SYMSET_KOI8, set};
  const Owned<ASN1_STRING> string = make_asn1_string(type, from_hex(hex));
  const Owned<BUFFER> text{ASN1_STRING_get_value(string.get())};
  if (!text) return std::nullopt;
  // The buffer ends in a NUL that its length does not count, so callers may use the data as a C
  // string.
  EXPECT_EQ(text->data[text->length], 0);
  return to_hex(text->bytes());
}

TEST(ValueText, ConvertsTextTypesToTheOutputSet) {
  struct Case {
    Symset set;
    int type;
    std::string value;
    std::string text;
  };
  // The single-byte types are read as CP1251. The byte b9, the numero sign, thus becomes bf in
  // KOI8, fc in OEM and e28496 in UTF-8, and a VisibleString with c8 is converted too.
  const Case cases[] = {
      {SYMSET_ANSI, V_ASN1_UTF8STRING, ivan_utf8, "c8e2e0ed"},
      {SYMSET_KOI8, V_ASN1_UTF8STRING, ivan_utf8, "e9d7c1ce"},
      {SYMSET_OEM, V_ASN1_UTF8STRING, ivan_utf8, "88a2a0ad"},
      {SYMSET_UTF8, V_ASN1_UTF8STRING, ivan_utf8, ivan_utf8},
      {SYMSET_KOI8, V_ASN1_BMPSTRING, "041804320430043d", "e9d7c1ce"},
      {SYMSET_UTF8, V_ASN1_BMPSTRING, "0041", "41"},
      {SYMSET_KOI8, V_ASN1_T61STRING, "c8e2e0edb9", "e9d7c1cebf"},
      {SYMSET_OEM, V_ASN1_T61STRING, "b9", "fc"},
      {SYMSET_UTF8, V_ASN1_T61STRING, "b9", "e28496"},
      {SYMSET_UTF8, V_ASN1_PRINTABLESTRING, "5255", "5255"},
      {SYMSET_UTF8, V_ASN1_NUMERICSTRING, "3132", "3132"},
      {SYMSET_UTF8, V_ASN1_IA5STRING, "614062", "614062"},
      {SYMSET_KOI8, V_ASN1_VISIBLESTRING, "c8", "e9"},
      {SYMSET_UTF8, V_ASN1_UTF8STRING, "", ""},
      {SYMSET_OEM, V_ASN1_BMPSTRING, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(value_in(c.set, c.type, c.value), c.text);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(ValueText, ShowsOtherTypesInHexInAnySet) {
  const std::pair<int, std::string> cases[] = {
      {V_ASN1_OCTET_STRING, "00ab"}, {V_ASN1_UNIVERSALSTRING, "00000418"},
      {V_ASN1_GENERALSTRING, "41"},  {V_ASN1_INTEGER, "7f"},
      {V_ASN1_SEQUENCE, "3000"},     {V_ASN1_OCTET_STRING, ""},
  };
  for (const auto& [type, value] : cases) {
    std::string hex_text;
    // Each byte becomes two digits and a space, the last one included: 00ab gives "00 AB " once in
    // upper case.
    for (size_t at = 0; at < value.size(); at += 2) hex_text += value.substr(at, 2) + ' ';
    std::ranges::transform(hex_text, hex_text.begin(), ::toupper);
    for (const Symset set : {SYMSET_ANSI, SYMSET_UTF8, SYMSET_UNICODE}) {
      EXPECT_EQ(value_in(set, type, value), to_hex(bytes_of(hex_text))) << type;
    }
  }
}

TEST(ValueText, FailsForUcs2AndForWhatCp1251Lacks) {
  // A set that cannot be served fails with 117 alone, even for an empty value. When the value is
  // at fault, 137 comes first: e4b8ad is a character that CP1251 lacks, c8 is a UTF-8 lead byte
  // with nothing after it, and 04 is half a BMP character. The first of these fails although the
  // output is UTF-8.
  const std::tuple<Symset, int, std::string, Errors> cases[] = {
      {SYMSET_UNICODE, V_ASN1_PRINTABLESTRING, "5255", {{11, 117, 12}}},
      {SYMSET_UNICODE, V_ASN1_UTF8STRING, "", {{11, 117, 12}}},
      {Symset{6}, V_ASN1_IA5STRING, "", {{11, 117, 12}}},
      {Symset{0}, V_ASN1_UTF8STRING, ivan_utf8, {{11, 117, 12}}},
      {Symset{6}, V_ASN1_UTF8STRING, ivan_utf8, {{11, 117, 12}}},
      {SYMSET_UTF8, V_ASN1_UTF8STRING, "e4b8ad", {{11, 137, 12}, {11, 117, 12}}},
      {SYMSET_UTF8, V_ASN1_UTF8STRING, "c8", {{11, 137, 12}, {11, 117, 12}}},
      {SYMSET_UTF8, V_ASN1_BMPSTRING, "04", {{11, 137, 12}, {11, 117, 12}}},
  };
  for (const auto& [set, type, value, errors] : cases) {
    EXPECT_EQ(value_in(set, type, value), std::nullopt) << value;
    EXPECT_EQ(take_errors(), errors) << value;
  }
  // A null string gives null too, but queues no error.
  EXPECT_EQ(ASN1_STRING_get_value(nullptr), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
