/*
 * Builds directory attributes from strings and compares them with the output of openssl, then
 * reads and prints lists, including odd and damaged ones. Expected DER is put together by
 * attribute(), or taken from openssl as bytes, and passes through d2i_sda and i2r_sda. Printing
 * text beyond ASCII depends on the symbol set chosen by a SymsetScope, which must be open before
 * the printer runs.
 */
#include "pki/extensions/directory_attributes.h"

#include <gtest/gtest.h>

#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/symset.h"

namespace tarnwell {

TARNWELL_OWNED(SUBJECT_DIRECTORY_ATTRIBUTES, SUBJECT_DIRECTORY_ATTRIBUTES_free);

namespace {

// "Москва" in CP1251.
constexpr char moscow[] = "\xcc\xee\xf1\xea\xe2\xe0";

// Wraps both parts, given in hex, as SEQUENCE { OID, SET }. The values are elements complete with
// their tags; an empty string gives the empty set 3100.
std::string attribute(const std::string& oid, const std::string& values) {
  return sequence(tlv("06", oid) + tlv("31", values));
}

TEST(SubjectDirectoryAttributes, EqualWhatOpensslBuildsFromTheSameInputs) {
  const Owned<SUBJECT_DIRECTORY_ATTRIBUTES> attributes{SUBJECT_DIRECTORY_ATTRIBUTES_new()};
  EXPECT_EQ(SUBJECT_DIRECTORY_ATTRIBUTES_add_string(attributes.get(), Nid::country_name, "RU", 0,
                                                    V_ASN1_PRINTABLESTRING, NameFlag::none),
            1);
  // The CP1251 octets are converted on the way in: cc becomes d0 9c, so six octets of input make
  // twelve of UTF8String.
  EXPECT_EQ(SUBJECT_DIRECTORY_ATTRIBUTES_add_string(attributes.get(), Nid::locality_name, moscow, 0,
                                                    V_ASN1_UTF8STRING, NameFlag::none),
            1);

  // openssl has no configuration of this extension; its generic encoder builds the same structure.
  const ScratchDirectory scratch;
  // The -noout option keeps the parsed listing out of the standard output, so that it carries the
  // DER alone.
  const std::string peer = output_of(
      "openssl asn1parse -noout -out /dev/stdout -genconf " +
      scratch.write(
          "sda.cnf",
          "asn1 = SEQUENCE:attributes\n[attributes]\na1 = SEQUENCE:country\na2 = SEQUENCE:locality\n"
          "[country]\ntype = OID:countryName\nvalues = SET:country_values\n"
          "[country_values]\nv = PRINTABLESTRING:RU\n"
          "[locality]\ntype = OID:localityName\nvalues = SET:locality_values\n"
          "[locality_values]\nv = FORMAT:UTF8,UTF8String:Москва\n"));
  EXPECT_EQ(encoded(i2d_sda, attributes.get()), to_hex(bytes_of(peer)));

  SUBJECT_DIRECTORY_ATTRIBUTES* read = nullptr;
  ASSERT_TRUE(decodes(d2i_sda, &read, to_hex(bytes_of(peer))));
  // The reader made the list itself because it was given a null pointer; from here on it has an
  // owner.
  const Owned<SUBJECT_DIRECTORY_ATTRIBUTES> owned{read};
  const SymsetScope utf8{SYMSET_ANSI, SYMSET_UTF8};
  EXPECT_EQ(printed_by(i2r_sda, read, 2), "  countryName: RU\n"
                                          "  localityName: Москва\n");
}

// The first attribute has two values and gives two lines with the same OID. Tag 18 is 24 in
// decimal, a time, which the printer names by its number instead of showing it. The third
// attribute has an empty set.
TEST(SubjectDirectoryAttributes, PrintEachValueOnALineOfItsOwn) {
  const std::string der = sequence(
      attribute("2a0304", tlv("0c", "61") + tlv("13", "62")) +
      attribute("2b06010505070901", tlv("18", "31393730303130313030303030305a")) + attribute("550406", ""));
  const Owned<SUBJECT_DIRECTORY_ATTRIBUTES> attributes = decoded(d2i_sda, der);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(printed_by(i2r_sda, attributes.get(), 1), " 1.2.3.4: a\n"
                                                      " 1.2.3.4: b\n"
                                                      " 1.3.6.1.5.5.7.9.1: <Unsupported tag 24>\n"
                                                      " countryName: <No Values>\n");

  const Owned<SUBJECT_DIRECTORY_ATTRIBUTES> none{SUBJECT_DIRECTORY_ATTRIBUTES_new()};
  EXPECT_EQ(printed_by(i2r_sda, none.get(), 2), "  <Empty Attributes>\n");
  // The template argument is spelled out because it cannot be deduced from nullptr. A missing list
  // and an empty one print different lines.
  EXPECT_EQ(printed_by<SUBJECT_DIRECTORY_ATTRIBUTES>(i2r_sda, nullptr, 2), "  <No Attributes>\n");
}

TEST(SubjectDirectoryAttributes, ReadKeepsTheCallersListWhenItFails) {
  Owned<SUBJECT_DIRECTORY_ATTRIBUTES> kept{SUBJECT_DIRECTORY_ATTRIBUTES_new()};
  // Only a borrowed pointer: kept still owns the list and frees it at the end, so a reader that
  // freed or replaced it on failure would break that ownership.
  SUBJECT_DIRECTORY_ATTRIBUTES* slot = kept.get();
  // The first input lacks the set of values. The second is cut to ten hex digits, 3009300706,
  // where the header promises nine octets and three follow. The third has the tag of a SET on the
  // outside.
  for (const std::string& bad :
       {sequence(sequence("06032a0304")), sequence(attribute("2a0304", "")).substr(0, 10),
        tlv("31", attribute("2a0304", ""))}) {
    EXPECT_FALSE(decodes(d2i_sda, &slot, bad)) << bad;
    EXPECT_EQ(slot, kept.get());
  }
}

}  // namespace
}  // namespace tarnwell
