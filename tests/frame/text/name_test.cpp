/*
 * Checks how names, attributes and ASN.1 strings are built from CP1251 text and turned back into a
 * line of text. Most tests add values through the functions under test, then compare the chosen
 * string type, the DER and the queued errors. raw_name instead writes type and bytes straight into
 * an entry, so the one-line output also meets values that do not fit their type. The expected
 * error lists are exact, so each test relies on take_errors leaving the queue empty for the next
 * check.
 */
#include "frame/text/name.h"

#include <gtest/gtest.h>

#include "frame/base/memory.h"
#include "frame/object/registry.h"
#include "frame/text/oneline.h"
#include "frame/text/string_type.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/scratch.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using namespace std::string_view_literals;
using enum NameFlag;

// CP1251, one byte a letter. Literals such as "cИван" further down are in the encoding of this
// source, UTF-8, so the two forms never compare equal.
constexpr char ivan[] = "\xC8\xE2\xE0\xED";  // Иван

Owned<X509_NAME> new_name() { return Owned<X509_NAME>{::X509_NAME_new()}; }

/// A name of one entry that holds just these bytes.
Owned<X509_NAME> raw_name(const char* attribute, int type, std::string_view value) {
  // The entry starts as an empty T61String, appended (-1) as an RDN of its own (0); its real type
  // and bytes follow below.
  auto name = new_name();
  ::X509_NAME_add_entry_by_OBJ(name.get(), OBJ_txt2obj(attribute).get(), V_ASN1_T61STRING, nullptr, 0, -1, 0);
  // The entry owns this string, so changing it in place changes the name. Nothing here matches the
  // type to the attribute, which lets a test store a postalAddress whose SEQUENCE is broken.
  set_asn1_string(*::X509_NAME_ENTRY_get_data(::X509_NAME_get_entry(name.get(), 0)), type, bytes_of(value));
  return name;
}

// The view points into the encoding that the name itself keeps. Use it only while the name lives,
// and take it again after adding an entry.
ByteView der_of(const Owned<X509_NAME>& name) {
  const uint8_t* der = nullptr;
  size_t size = 0;
  EXPECT_EQ(::X509_NAME_get0_der(name.get(), &der, &size), 1);
  return {der, size};
}

// Passing no destination makes X509_NAME_oneline allocate the line, which Owned then frees. A
// failed call becomes "(null)", as a std::string must not be built from a null pointer.
std::string line_of(const Owned<X509_NAME>& name, Symset set) {
  const SymsetScope sets{Symset{}, set};
  const Owned<char> line{X509_NAME_oneline(name.get(), nullptr, 0)};
  return line ? line.get() : "(null)";
}

TEST(StringTypes, EncodeAndDecodeCp1251) {
  // The types are ASN.1 tag numbers: 12 UTF8String, 30 BMPString, 20 T61String, 26 VisibleString.
  // The letter И is C8 in CP1251 and U+0418, hence d098 in UTF-8 and 0418 in BMP, while types 20
  // and 26 keep the byte C8.
  const std::pair<int, std::string_view> cases[] = {
      {12, "d098d0b2d0b0d0bd"}, {30, "041804320430043d"}, {20, "c8e2e0ed"}, {26, "c8e2e0ed"}};
  const Owned<ASN1_STRING> string{::ASN1_STRING_new()};
  for (const auto& [type, value] : cases) {
    // A length of 0 means that the text runs to its NUL. The same string serves every case, so
    // each call has to replace the earlier value.
    ASSERT_EQ(ASN1_STRING_assign(string.get(), ivan, 0, type), 1);
    EXPECT_EQ(string->type, type);
    EXPECT_EQ(to_hex(bytes_of(*string)), value);
    EXPECT_EQ(Owned<BUFFER>(ASN1_STRING_decode_value(string->data, string->length, type))->text(), ivan);
  }
  EXPECT_EQ(ASN1_STRING_assign(string.get(), "a", 1, V_ASN1_UNIVERSALSTRING), 0);
  // 26 is left from the last case above: a refused type must leave the string as it was.
  EXPECT_EQ(string->type, 26);
  EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}}));
}

TEST(StringTypes, AdmitOnlyTheirCharacters) {
  // Digits with a space are refused for type 18, and an empty text is refused even for type 12.
  // The sv suffix keeps the NUL inside "A\0B", which would otherwise end the text after the A.
  const std::tuple<std::string_view, int, bool> cases[] = {
      {"12345", 18, true}, {"123 45", 18, false}, {"Az09 '()+,-./:=?", 19, true},
      {"A&B", 19, false},  {"A\0B"sv, 19, false}, {"A&B", 22, true},
      {"\x7F", 22, false}, {ivan, 22, false},     {ivan, 26, true},
      {"A", 28, false},    {{}, 12, false}};
  for (const auto& [text, type, admitted] : cases) {
    EXPECT_EQ(ASN1_STRING_check_type(text.data(), text.size(), type), admitted ? type : 0) << text;
  }
}

TEST(Names, TakeTheStringTypeThatAttributeTextAndFlagsAllow) {
  struct Case {
    int nid;
    std::string text;
    int wanted;
    NameFlag flags;
    int chosen;
  };
  // A wanted type of 0 leaves the choice open, and a chosen type of 0 means refusal. A wanted 19
  // cannot hold Cyrillic, so it gives way to 20, or fails under type_required. 64 letters C0 pass
  // as UTF-8 although they take 128 bytes there, whereas 65 letters "a" fail: the limit counts
  // characters, not encoded bytes.
  const Case cases[] = {
      {13, "Ivan", 0, none, 19},
      {13, ivan, 0, none, 20},
      {13, ivan, 0, prefer_bmp, 30},
      {13, ivan, 20, prefer_bmp, 30},
      {13, ivan, 12, type_required, 12},
      {13, ivan, 19, none, 20},
      {13, ivan, 19, type_required, 0},
      {13, "Ivan", 22, none, 19},
      {13, "Ivan", 0, type_required, 0},
      {13, std::string(64, '\xC0'), 12, none, 12},
      {13, std::string(65, 'a'), 0, none, 0},
      {13, "", 0, none, 0},
      {14, "RUS", 0, none, 0},
      {14, "RUS", 0, any_length, 19},
      {48, ivan, 0, none, 0},
      {49, "a@b", 0, none, 22},
      {49, ivan, 0, prefer_bmp, 20},
      {334, "007712345678", 0, none, 18},
      {334, "7712345678", 0, none, 0},
      {342, "1234567890A", 0, none, 0},
      {64, "sha1", 0, any_length, 0},
  };
  for (const Case& c : cases) {
    // Gives the index of the case, which works only because c is a reference into the array and
    // not a copy.
    SCOPED_TRACE(&c - cases);
    // Goes in as the wanted type and comes out as the chosen one; after a refusal it must still
    // hold the wanted type.
    int type = c.wanted;
    EXPECT_EQ(X509_ATTRIBUTE_fix_type(Nid{c.nid}, &type, c.text.c_str(), -1, c.flags), c.chosen != 0);
    EXPECT_EQ(type, c.chosen != 0 ? c.chosen : c.wanted);
    EXPECT_EQ(take_errors(), (c.chosen != 0 ? Errors{} : Errors{{11, 134, 12}}));
  }
}

TEST(Names, ParseInOpensslAndSplitBack) {
  // 30 + 30 + 1 + 4 = 65 CP1251 bytes, the length passed below. The address is stored in lines of
  // at most 30 characters, here 30, 30 and 5; the last takes 1 + 4 * 2 = 9 bytes in UTF-8.
  const std::string address = std::string(30, 'a') + std::string(30, 'b') + "c" + ivan;
  const auto name = new_name();
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::common_name, ivan, 0, V_ASN1_UTF8STRING, none), 1);
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::surname, ivan, 0, 0, prefer_bmp), 1);
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::postal_address, address.data(), 65, V_ASN1_UTF8STRING, none), 1);

  const ByteView der = der_of(name);
  // sed cuts each line down to depth, length and type with value, and tail drops the outer
  // SEQUENCE. The lengths add up: the three address lines take 32 + 32 + 11 = 75 bytes with their
  // headers.
  EXPECT_EQ(output_of("openssl asn1parse -inform DER | sed -E 's/.*d=([0-9]).* l= *([0-9]+) [a-z]+:/\\1 "
                      "\\2/; s/ +/ /g; s/ $//' | tail -n +2",
                      text_of(der)),
            "1 17 SET\n2 15 SEQUENCE\n3 3 OBJECT :commonName\n3 8 UTF8STRING :Иван\n"
            "1 17 SET\n2 15 SEQUENCE\n3 3 OBJECT :surname\n3 8 BMPSTRING\n"
            "1 84 SET\n2 82 SEQUENCE\n3 3 OBJECT :postalAddress\n3 75 SEQUENCE\n"
            "4 30 UTF8STRING :" +
                address.substr(0, 30) + "\n4 30 UTF8STRING :" + address.substr(30, 30) +
                "\n4 9 UTF8STRING :cИван\n");

  // d2i moves the pointer it is given past what it has read, so it gets one of its own.
  const uint8_t* in = der.data();
  const Owned<X509_NAME> parsed{::d2i_X509_NAME(nullptr, &in, der.size())};
  ASSERT_NE(parsed, nullptr);
  const auto lines = lines_of(::X509_NAME_get_entry(parsed.get(), 2));
  ASSERT_EQ(sk_ASN1_STRING_num(lines.get()), 3);
  EXPECT_EQ(lines->items[2]->type, 12);
  EXPECT_EQ(text_of(bytes_of(*lines->items[2])), "cИван");
  // The address lines are joined with nothing between them. Only the first 61 bytes of the address
  // are ASCII; its CP1251 tail has to appear as UTF-8.
  EXPECT_EQ(line_of(parsed, SYMSET_UTF8), "/CN=Иван/SN=Иван/postalAddress=" + address.substr(0, 61) + "Иван");
}

TEST(Names, JoinAnRdnOnRequestAndStayAsTheyWereOnFailure) {
  const auto name = new_name();
  // With no RDN to join yet, same_rdn simply starts the first one.
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::common_name, "A", 0, 0, same_rdn), 1);
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::surname, "B", 0, 0, same_rdn), 1);
  EXPECT_EQ(X509_NAME_add(name.get(), Nid::country_name, "RUS", 0, 0, none), 0);
  // Errors are queued from the innermost call outwards: 134 is what X509_ATTRIBUTE_fix_type leaves
  // when it refuses a text by itself.
  EXPECT_EQ(take_errors(), (Errors{{11, 134, 12}, {11, 136, 12}, {11, 136, 11}}));
  // One SET (31 14) holds both 10-byte entries, "A" and "B", and there is no trace of the refused
  // country.
  EXPECT_EQ(to_hex(der_of(name)), "301631143008060355040313014130080603550404130142");
}

TEST(RequestAttributes, HoldOneString) {
  STACK_OF(X509_ATTRIBUTE)* attributes = sk_X509_ATTRIBUTE_new_null();
  EXPECT_EQ(X509_ATTRIBUTES_add(attributes, Nid::challenge_password, "pw", 0, 0, none), 1);
  EXPECT_EQ(X509_ATTRIBUTES_add(attributes, Nid::challenge_password, nullptr, 0, 0, none), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 135, 12}, {11, 135, 11}}));

  ASSERT_EQ(sk_X509_ATTRIBUTE_num(attributes), 1);
  // pop hands the attribute over to its new owner. It must come before the free below, which
  // releases the stack but not its elements.
  const Owned<X509_ATTRIBUTE> attribute{sk_X509_ATTRIBUTE_pop(attributes)};
  sk_X509_ATTRIBUTE_free(attributes);
  // The first call only measures. The second writes and moves its pointer to the end, hence the
  // separate variable.
  Bytes der(::i2d_X509_ATTRIBUTE(attribute.get(), nullptr));
  uint8_t* out = der.data();
  ::i2d_X509_ATTRIBUTE(attribute.get(), &out);
  EXPECT_EQ(to_hex(der), "301106092a864886f70d010907310413027077");
}

TEST(OneLine, EscapesAndConvertsForTheOutputSet) {
  // In CP1251, C0 is А, B9 is № and A9 is ©. The NUL is escaped in every set, since a raw one
  // would end the line early; the byte 01 stays raw only in the Unicode and UTF-8 sets.
  const auto name = raw_name("CN", V_ASN1_T61STRING, "\x01\x00\xC0\xB9\xA9"sv);
  EXPECT_EQ(line_of(name, Symset{}), "/CN=\\x01\\x00\\xC0\\xB9\\xA9");
  EXPECT_EQ(line_of(name, SYMSET_ANSI), "/CN=\\x01\\x00\xC0\xB9\\xA9");
  EXPECT_EQ(line_of(name, SYMSET_KOI8), "/CN=\\x01\\x00\xE1\xBF\\xA9");
  EXPECT_EQ(line_of(name, SYMSET_OEM), "/CN=\\x01\\x00\x80\xFC\\xA9");
  EXPECT_EQ(line_of(name, SYMSET_UNICODE), "/CN=\x01\\x00\xC0\xB9\xA9");
  EXPECT_EQ(line_of(name, SYMSET_UTF8), "/CN=\x01\\x00А№©");
}

TEST(OneLine, ShowsUnusualValues) {
  // The GeneralString of eight bytes is read as four-byte characters, "abcd" as single bytes. 4E2D
  // has no CP1251 letter and appears as its two bytes, "N-". In the last SEQUENCE the inner length
  // 5 exceeds the one byte left, so the whole value is shown as raw bytes.
  const std::tuple<const char*, int, std::string_view, std::string_view> cases[] = {
      {"1.2.3.4", V_ASN1_GENERALSTRING, "\0\0\0a\0\0\0b"sv, "/1.2.3.4=ab"},
      {"SP", V_ASN1_GENERALSTRING, "abcd", "/SP=abcd"},
      {"O", V_ASN1_BMPSTRING, "\x4E\x2D", "/O=N-"},
      {"postalAddress", V_ASN1_UTF8STRING, "one", "/postalAddress=one"},
      {"postalAddress", V_ASN1_SEQUENCE, "\x30\x07\x1E\x02\x04\x10\x13\x01z", "/postalAddress=\xC0z"},
      {"postalAddress", V_ASN1_SEQUENCE, "\x30\x03\x13\x05z", "/postalAddress=0\\x03\\x13\\x05z"},
  };
  for (const auto& [attribute, type, value, line] : cases) {
    EXPECT_EQ(line_of(raw_name(attribute, type, value), SYMSET_ANSI), line);
  }
  EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}}));
}

TEST(OneLine, KeepsWithinTheDestination) {
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  const auto name = raw_name("C", V_ASN1_PRINTABLESTRING, "RU");
  ASSERT_EQ(X509_NAME_add(name.get(), Nid::common_name, ivan, 0, 0, none), 1);
  const auto line_in = [](const X509_NAME* source, int size) -> std::string {
    std::vector<char> area(size, '#');
    return X509_NAME_oneline(source, area.data(), size) == area.data() ? area.data() : "(null)";
  };

  // Sizes include the final NUL. "/C=RU" needs 6, so at 5 the entry is left out rather than cut;
  // the full line is 5 + 4 + 8 = 17 bytes and needs 18.
  EXPECT_EQ(line_in(name.get(), 5), "");
  EXPECT_EQ(line_in(name.get(), 6), "/C=RU");
  EXPECT_EQ(line_in(name.get(), 18), "/C=RU/CN=Иван");
  EXPECT_EQ(line_in(name.get(), 17), "(null)");
  EXPECT_EQ(take_errors(), (Errors{{11, 116, 33}}));
  // Without a name the text is "NO X509_NAME", cut here to two characters and the NUL.
  EXPECT_EQ(line_in(nullptr, 3), "NO");
  EXPECT_EQ(line_of(nullptr, SYMSET_KOI8), "NO X509_NAME");
}

}  // namespace
}  // namespace tarnwell
