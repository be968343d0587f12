/*
 * Checks small DER readers and writers, then the cipher parameters, a SEQUENCE of an IV and a
 * parameter set identifier. Many checks follow the cursor that the readers and writers move, since
 * a caller continues from wherever it is left.
 */
#include "frame/asn1/parameters.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// An ASN1_TYPE keeps a SEQUENCE as its raw encoding, so one with wrong members still gets through
// to the function under test.
Owned<ASN1_TYPE> any_from(std::string_view hex) {
  const Bytes der = from_hex(hex);
  const uint8_t* in = der.data();
  return Owned<ASN1_TYPE>{allocated(::d2i_ASN1_TYPE(nullptr, &in, der.size()))};
}

TEST(Asn1, PeeksAtTagsAndReadsNull) {
  const Bytes der = from_hex("050005010030");
  // 30 is tag number 16 with the constructed bit, which is left out of the result. One byte is too
  // little to peek at.
  EXPECT_EQ(ASN1_next_tag(from_hex("3003020105").data(), 5), 16);
  EXPECT_EQ(ASN1_next_tag(der.data(), 1), -1);
  EXPECT_EQ(ASN1_next_tag(nullptr, 5), -1);

  const uint8_t* in = der.data();
  EXPECT_EQ(d2i_ASN1_NULL(&in, 6), 1);
  // The second NULL claims a content byte and is refused, yet the cursor has passed its tag and
  // length: 2 + 2 = 4.
  EXPECT_EQ(d2i_ASN1_NULL(&in, 4), 0);
  EXPECT_EQ(in, der.data() + 4);
}

TEST(Asn1, CodesNumericStringsAndNoOtherType) {
  Bytes der(4);
  uint8_t* out = der.data();
  const auto string = make_asn1_string(V_ASN1_IA5STRING, bytes_of("42"));
  // A null output only asks for the size, 2 header bytes + 2 digits. The tag written is 12
  // hexadecimal, whatever type the string itself has.
  EXPECT_EQ(i2d_ASN1_NUMERICSTRING(string.get(), nullptr), 4);
  EXPECT_EQ(i2d_ASN1_NUMERICSTRING(string.get(), &out), 4);
  EXPECT_EQ(to_hex(der), "12023432");
  EXPECT_EQ(out, der.data() + 4);

  der = from_hex("120137130138");
  const uint8_t* in = der.data();
  ASN1_STRING* slot = string.get();
  EXPECT_EQ(d2i_ASN1_NUMERICSTRING(&slot, &in, 6), string.get());
  // The next element has tag 13 hexadecimal, so it is refused without an error in the queue; the
  // cursor and the string in the slot stay as the first read left them.
  EXPECT_EQ(d2i_ASN1_NUMERICSTRING(&slot, &in, 3), nullptr);
  EXPECT_EQ(in, der.data() + 3);
  EXPECT_EQ(slot->type, 18);
  EXPECT_EQ(text_of(bytes_of(*slot)), "7");
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CipherParameters, AreWrittenAsIvAndParameterSet) {
  const Owned<ASN1_TYPE> type{::ASN1_TYPE_new()};
  const Bytes iv = from_hex("0102030405060708");
  ASSERT_EQ(ASN1_TYPE_set_octetstring_oid(type.get(), iv.data(), 8, Nid::gost28147_cryptopro_a), 1);
  // A refused identifier must leave the stored value alone, because the bytes compared below are
  // those of the first call: 10 for the IV and 9 for the identifier, 0x13 in all.
  EXPECT_EQ(ASN1_TYPE_set_octetstring_oid(type.get(), iv.data(), 8, Nid::gost28147_tc26_a), 0);
  EXPECT_EQ(ASN1_TYPE_set_octetstring_oid(type.get(), iv.data(), 8, Nid{999}), 0);
  EXPECT_EQ(to_hex(bytes_of(*type->value.sequence)), "30130408010203040506070806072a850302021f01");
}

TEST(CipherParameters, AreReadInEitherLengthFormAndNothingElseIs) {
  for (const char* hex :
       {"30130408010203040506070806072a850302021f01", "30800408010203040506070806072a850302021f010000"}) {
    // The room given is four bytes, and the fifth has to stay zero. The result is still the full
    // IV length, 8, so a caller can tell that its copy was cut.
    Bytes iv(5);
    Nid nid{};
    EXPECT_EQ(ASN1_TYPE_get_octetstring_oid(any_from(hex).get(), iv.data(), 4, &nid), 8);
    EXPECT_EQ(to_hex(iv), "0102030400");
    EXPECT_EQ(nid, Nid{291});
    EXPECT_EQ(ASN1_TYPE_get_octetstring_oid(any_from(hex).get(), nullptr, 8, nullptr), 8);
  }
  // In order: no SEQUENCE, an empty one, no identifier, the two members swapped, a third member,
  // and an identifier without contents.
  for (const char* hex :
       {"0500", "3000", "3003040101", "300606012a040101", "300804010106012a0500", "30050401010600"}) {
    EXPECT_EQ(ASN1_TYPE_get_octetstring_oid(any_from(hex).get(), nullptr, 0, nullptr), -1) << hex;
    EXPECT_EQ(take_errors(), (Errors{{13, 117, 110}}));
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
