/*
 * Checks how single ASN.1 values and whole names are printed to a stream, into a buffer and on one
 * line. `name_of` builds names with exact types and bytes, and `printed` and `written` collect the
 * output in a memory stream and turn a failure into "(failed)". Text follows the output set, so
 * the same value is tried in several sets, and errors pile up over several calls before they are
 * compared.
 */
#include "frame/text/name_print.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view ivan_ansi = "\xC8\xE2\xE0\xED";  // "Иван" in CP1251
constexpr std::string_view ivan_utf8 = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";

/// A name whose entries hold exactly these types and bytes; `same_rdn` joins an entry to the one before.
struct Entry {
  const char* attribute;
  int type;
  std::string_view value;
  bool same_rdn = false;
};

Owned<X509_NAME> name_of(std::initializer_list<Entry> entries) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  for (const Entry& entry : entries) {
    ::X509_NAME_add_entry_by_OBJ(name.get(), OBJ_txt2obj(entry.attribute).get(), V_ASN1_UTF8STRING,
                                 reinterpret_cast<const unsigned char*>("x"), 1, -1, entry.same_rdn ? -1 : 0);
    // The entry was appended, so the last index is the one just added.
    const int last = ::X509_NAME_entry_count(name.get()) - 1;
    set_asn1_string(*::X509_NAME_ENTRY_get_data(::X509_NAME_get_entry(name.get(), last)), entry.type,
                    bytes_of(entry.value));
  }
  return name;
}

/// What the printer wrote, or "(failed)".
std::string printed(const X509_NAME* name, int indent = 0) {
  const Owned<BIO> stream = memory_stream();
  // The error is left in the queue for the test to compare.
  if (!X509_NAME_print(stream.get(), name, indent)) return "(failed)";
  return std::string{buffer_of(*stream)->text()};
}

std::string written(int type, std::string_view value, Symset set) {
  const Owned<BIO> stream = memory_stream();
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  if (!BIO_write_asn1_string_ex(stream.get(), type, bytes, value.size(), set)) return "(failed)";
  return std::string{buffer_of(*stream)->text()};
}

TEST(ValuePrint, ConvertsTextAndShowsOtherTypesInHex) {
  // Hex output needs no conversion and works even for UCS-2, three characters per byte. Text is
  // refused for UCS-2 even when it is empty, although `X509_NAME_split` accepts an empty entry
  // there. The BMPString 04 18 is one letter, C8 in CP1251.
  const std::tuple<int, std::string_view, Symset, std::string_view> cases[] = {
      // libcrypto refuses such a name entry, so only the value printer sees an OCTET STRING.
      {V_ASN1_OCTET_STRING, "\x00\xAB\x7F"sv, SYMSET_UTF8, "00 AB 7F "},
      {V_ASN1_OCTET_STRING, "\x00\xAB"sv, SYMSET_UNICODE, "00 AB "},
      {V_ASN1_UTF8STRING, ivan_utf8, SYMSET_KOI8, "\xE9\xD7\xC1\xCE"},
      {V_ASN1_T61STRING, ivan_ansi, SYMSET_UTF8, ivan_utf8},
      {V_ASN1_BMPSTRING, "\x04\x18"sv, SYMSET_ANSI, "\xC8"},
      {V_ASN1_PRINTABLESTRING, "", SYMSET_UTF8, ""},
      {V_ASN1_PRINTABLESTRING, "RU", SYMSET_UNICODE, "(failed)"},
      {V_ASN1_PRINTABLESTRING, "", SYMSET_UNICODE, "(failed)"},
      {V_ASN1_UTF8STRING, "\xE4\xB8\xAD", SYMSET_UTF8, "(failed)"},
  };
  for (const auto& [type, value, set, text] : cases) EXPECT_EQ(written(type, value, set), text) << value;
  // The two UCS-2 refusals leave one error each, and the character without a form leaves two.
  EXPECT_EQ(take_errors(), (Errors{{11, 117, 12}, {11, 117, 12}, {11, 137, 12}, {11, 117, 12}}));

  // The plain form takes the process's output set.
  const SymsetScope sets{SYMSET_KOI8, SYMSET_OEM};
  const Owned<BIO> stream = memory_stream();
  ASSERT_EQ(BIO_write_asn1_string(stream.get(), V_ASN1_T61STRING,
                                  reinterpret_cast<const uint8_t*>(ivan_ansi.data()), ivan_ansi.size()),
            1);
  EXPECT_EQ(buffer_of(*stream)->text(), "\x88\xA2\xA0\xAD");
  // A null stream is refused with 0 and an error.
  EXPECT_EQ(BIO_write_asn1_string(nullptr, V_ASN1_T61STRING, nullptr, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 117, 35}}));
}

TEST(NamePrint, QuotesWhatWouldReadAsMoreThanOneValue) {
  // Separators, quotes, line breaks, zero bytes and a leading # call for quotes, and so do spaces
  // at either end or two in a row. Single inner spaces, hyphens and dots do not.
  const std::pair<std::string_view, bool> cases[] = {
      {"Smith, John", true}, {"a+b", true},          {"a=b", true},    {"a\"b", true},
      {"a\nb", true},        {"<a>", true},          {"#1", true},     {"a;b", true},
      {"a\\b", true},        {"a\0b"sv, true},       {" lead", true},  {"trail ", true},
      {"two  spaces", true}, {"plain value", false}, {"a-b.c", false},
  };
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  for (const auto& [value, quoted] : cases) {
    // The value stands between the quotes unchanged, so a quote or backslash inside it is not
    // escaped: a"b is printed as "a"b".
    const std::string expected = "CN=" + (quoted ? '"' + std::string{value} + '"' : std::string{value});
    EXPECT_EQ(printed(name_of({{"CN", V_ASN1_UTF8STRING, value}}).get()), expected) << value;
  }
}

TEST(NamePrint, JoinsEntriesInOrderAndValuesOfOneRdnWithPlus) {
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  const auto name = name_of({{"C", V_ASN1_PRINTABLESTRING, "RU"},
                             {"O", V_ASN1_UTF8STRING, "Bank"},
                             {"OU", V_ASN1_UTF8STRING, "Staff", true},
                             {"1.2.643.3.131.1.2", V_ASN1_UTF8STRING, ""},
                             {"CN", V_ASN1_T61STRING, ivan_ansi}});
  // The indent of 3 goes once before the whole name. Only "Staff" shares an RDN with its neighbour
  // and gets a plus; the other entries are set off by a comma. An attribute without a short name
  // is printed as its dotted OID, and an empty value leaves the equals sign bare.
  EXPECT_EQ(printed(name.get(), 3),
            "   C=RU, O=Bank+OU=Staff, 1.2.643.3.131.1.2=, CN=" + std::string{ivan_utf8});

  const Owned<BUFFER> text{X509_NAME_buffer_print(name.get())};
  EXPECT_EQ(text->text(), "C=RU, O=Bank+OU=Staff, 1.2.643.3.131.1.2=, CN=" + std::string{ivan_utf8});
  const Owned<BUFFER> line{X509_NAME_buffer_print_ex(name.get(), 1)};
  // In this form a slash stands before every entry, the first included, so it no longer shows
  // which entries share an RDN.
  EXPECT_EQ(line->text(), "/C=RU/O=Bank/OU=Staff/1.2.643.3.131.1.2=/CN=" + std::string{ivan_utf8});
  // An empty name prints nothing and still succeeds, or "(failed)" would come back.
  EXPECT_EQ(printed(Owned<X509_NAME>{::X509_NAME_new()}.get()), "");
}

TEST(NamePrint, JoinsTheLinesOfAPostalAddress) {
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  // X.520: PostalAddress ::= SEQUENCE OF DirectoryString, here a UTF8String and a PrintableString.
  const auto name = name_of({{"postalAddress", V_ASN1_SEQUENCE,
                              "\x30\x0A\x0C\x03"
                              "1 A\x13\x03"
                              "Msk"sv}});
  // Two elements of 5 bytes each make up the length 0A, and their texts are joined without a
  // separator. The literal is broken before "1 A" because the escape \x03 would otherwise take in
  // the digit 1.
  EXPECT_EQ(printed(name.get()), "postalAddress=1 AMsk");
}

TEST(NamePrint, FailsForUcs2AndNull) {
  const auto name = name_of({{"CN", V_ASN1_UTF8STRING, "Ivan"}});
  {
    // The scope ends before the calls with null, so their failures come from the null argument and
    // not from the output set.
    const SymsetScope sets{SYMSET_UTF8, SYMSET_UNICODE};
    EXPECT_EQ(printed(name.get()), "(failed)");
    EXPECT_EQ(X509_NAME_buffer_print(name.get()), nullptr);
  }
  EXPECT_EQ(printed(nullptr), "(failed)");
  EXPECT_EQ(X509_NAME_buffer_print_ex(nullptr, 1), nullptr);
  // The name is valid here; it is the missing file that makes the call return 0.
  EXPECT_EQ(X509_NAME_print_fp(nullptr, name.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 117, 12},
                                   {11, 117, 12},
                                   {66, 107, 66},
                                   {11, 117, 35},
                                   {66, 107, 35},
                                   {66, 107, 66},
                                   {11, 118, 7}}));
}

}  // namespace
}  // namespace tarnwell
