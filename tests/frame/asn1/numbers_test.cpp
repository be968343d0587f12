/*
 * Runs the number helpers against byte strings worked out by hand. Integers come through
 * libcrypto's DER reader or straight from a magnitude with the sign held in the type, and are then
 * printed, copied or parsed back from hexadecimal. Bit words, serial bytes and SEQUENCE lengths
 * are checked from tables. Where a failure should queue errors, the test takes them and compares
 * the whole list.
 */
#include "frame/asn1/numbers.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "ossl/number.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// The sign goes into the type and the bytes stay a plain magnitude: "0a0b" with negative set
// stands for -0x0a0b.
Owned<ASN1_STRING> integer(std::string_view magnitude, bool negative = false) {
  return make_asn1_string(negative ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER, from_hex(magnitude));
}

/// What libcrypto's DER reader makes of the contents of an INTEGER.
Owned<ASN1_STRING> read_integer(std::string_view contents) {
  // Two hex digits make one byte, so "01a2" becomes 02 02 01 a2. The length is a single short-form
  // byte, which limits the contents to 127 bytes.
  const Bytes der =
      from_hex("02" + to_hex(Bytes{static_cast<uint8_t>(contents.size() / 2)}) + std::string{contents});
  // The reader moves this pointer past what it has parsed, so it is kept apart from the vector
  // that owns the bytes.
  const uint8_t* in = der.data();
  return Owned<ASN1_STRING>{::d2i_ASN1_INTEGER(nullptr, &in, der.size())};
}

TEST(IntegerText, ShowsSignAndMagnitudeInEveryBuild) {
  struct Case {
    std::string_view contents;  // As DER has them.
    std::string decimal, hex_number, pairs, upper;
  };
  // Negative contents are two's complement: fe5e is 0xfe5e - 0x10000 = -418, printed as a minus
  // sign and the magnitude 01a2. A leading 00 only keeps the value positive and does not show in
  // the texts.
  const Case cases[] = {
      {"01a2", "418", "0x1a2", "01:a2", "01A2"},
      {"00", "0", "0x0", "00", "00"},
      {"ff", "-1", "-0x1", "-01", "-01"},
      {"fe5e", "-418", "-0x1a2", "-01:a2", "-01A2"},
      // Past what an unsigned long holds in either build.
      {"00ffffffffffffffffffff", "1208925819614629174706175", "0xffffffffffffffffffff",
       "ff:ff:ff:ff:ff:ff:ff:ff:ff:ff", "FFFFFFFFFFFFFFFFFFFF"},
      {"80000000000000000000", "-604462909807314587353088", "-0x80000000000000000000",
       "-80:00:00:00:00:00:00:00:00:00", "-80000000000000000000"},
  };
  for (const Case& c : cases) {
    const Owned<ASN1_STRING> number = read_integer(c.contents);
    ASSERT_TRUE(number) << c.contents;
    EXPECT_EQ(integer_text(number.get(), IntegerForm::decimal), c.decimal);
    EXPECT_EQ(integer_text(number.get(), IntegerForm::hex_number), c.hex_number);
    EXPECT_EQ(integer_text(number.get(), IntegerForm::hex_pairs), c.pairs);
    EXPECT_EQ(integer_text(number.get(), IntegerForm::upper_pairs), c.upper);
    EXPECT_EQ(
        Owned<BUFFER> { ASN1_INTEGER_buffer_print(number.get()) } -> text(), c.pairs);
  }
  const Owned<BIO> stream = memory_stream();
  EXPECT_EQ(BIO_print_ASN1_INTEGER(stream.get(), integer("0a0b", true).get()), 1);
  EXPECT_EQ(buffer_of(*stream)->text(), "-0a:0b");
  EXPECT_EQ(BIO_print_ASN1_INTEGER(stream.get(), nullptr), 0);
  EXPECT_EQ(ASN1_INTEGER_buffer_print(nullptr), nullptr);
}

TEST(IntegerText, IsReadFromLeadingHexPairs) {
  // The columns are text, length, expected bytes and expected errors; a length of -1 reads up to
  // the terminating zero. One leading 00 pair is dropped, so 0000ff leaves 00ff, and reading ends
  // at the colon in A1b2:c3. Fewer than two digits and an odd number of digits give different
  // errors.
  const std::tuple<const char*, int, std::string, Errors> cases[] = {
      {"00ff", -1, "ff", {}},
      {"00", -1, "", {}},
      {"0000ff", -1, "00ff", {}},
      {"A1b2:c3", -1, "a1b2", {}},
      {"a1b2c3", 4, "a1b2", {}},
      {"f", -1, "", {{13, 101, 140}}},
      {"", 0, "", {{13, 101, 140}}},
      {"abc", -1, "", {{13, 101, 136}}},
      {"00abc", -1, "", {{13, 101, 136}}},
  };
  for (const auto& [text, length, contents, errors] : cases) {
    // The target starts as a negative 7, so the type check below shows that the sign is reset, in
    // the failing cases too.
    const Owned<ASN1_STRING> number = integer("07", true);
    EXPECT_EQ(b2i_ASN1_INTEGER(number.get(), text, length), errors.empty() ? 1 : 0) << text;
    EXPECT_EQ(number->type, V_ASN1_INTEGER);
    if (errors.empty()) {
      EXPECT_EQ(to_hex(bytes_of(*number)), contents) << text;
    }
    EXPECT_EQ(take_errors(), errors) << text;
  }

  // Nine pairs with colons between them make 2^64, one more than a 64-bit word can hold.
  const Owned<BUFFER> colons = make_buffer(bytes_of("01:00:00:00:00:00:00:00:00"));
  const Owned<BIGNUM> number{BN_buffer2bn(colons.get())};
  ASSERT_TRUE(number);
  EXPECT_EQ(::BN_cmp(number.get(), number_from_hex("010000000000000000").get()), 0);
  EXPECT_EQ(BN_buffer2bn(make_buffer(bytes_of("x1")).get()), nullptr);
  // The hexadecimal reader queues its error first and BN_buffer2bn adds its own after it.
  EXPECT_EQ(take_errors(), (Errors{{13, 101, 140}, {66, 150, 66}}));
}

TEST(Numbers, CopyContentsAndReadBitWords) {
  // The DER reader drops the 00 that keeps ff positive, so the copy holds one byte.
  EXPECT_EQ(to_hex(Owned<BUFFER> { ASN1_INTEGER_buffer_copy(read_integer("00ff").get()) } -> bytes()), "ff");
  const Owned<ASN1_STRING> time = make_asn1_string(V_ASN1_UTCTIME, bytes_of("490101000000Z"));
  EXPECT_EQ(
      Owned<BUFFER> { UTCTIME_buffer_copy(time.get()) } -> text(), "490101000000Z");
  EXPECT_EQ(ASN1_INTEGER_buffer_copy(nullptr), nullptr);

  // X.680, 22.2: bit 0 is the leading bit of the first octet.
  const std::pair<std::string_view, uint32_t> words[] = {
      {"80", 1}, {"01", 128}, {"0080", 0x100}, {"0001", 0x8000}, {"a0", 5}, {"ffffffffff", 0xFFFFFFFF},
      {"", 0}};
  // Bits count from the top of each octet: a0 is 1010 0000, so bits 0 and 2 are set and the word
  // is 1 + 4 = 5. 0080 sets bit 8, which is 0x100. The fifth octet of ffffffffff does not fit in
  // the word and is ignored.
  for (const auto& [bits, word] : words) {
    EXPECT_EQ(ASN1_BIT_STRING_get_word(make_asn1_string(V_ASN1_BIT_STRING, from_hex(bits)).get()), word);
  }
  EXPECT_EQ(ASN1_BIT_STRING_get_word(nullptr), 0U);

  // Each number is written as a byte count and then its shortest big-endian form: 256 gives 02 01
  // 00, and 0 still takes one byte, 01 00. The form is unsigned, so 0x80 gets no zero in front.
  const Owned<BUFFER> serial{CERT_get_serial_number(1, 256, 0, 16909060)};
  EXPECT_EQ(to_hex(serial->bytes()), "010102010001000401020304");
  EXPECT_EQ(to_hex(Owned<BUFFER> { CERT_get_serial_number(0xFFFFFFFF, 0x10000, 0x80, 0) } -> bytes()),
            "04ffffffff0301000001800100");
}

TEST(Numbers, GiveTheLengthOfASequenceFromItsHeader) {
  // The result is header plus contents: 3082010a is 4 + 266 = 270. The long form is accepted even
  // for short lengths, as in 30810f, 3 + 15 = 18. 30847ffffff9 reaches exactly 0x7FFFFFFF, and one
  // more would overflow an int and gives 0. Another tag, the indefinite form, five length bytes or
  // a cut header give 0 as well.
  const std::pair<std::string_view, int> cases[] = {
      {"3082010a", 270},
      {"3005", 7},
      {"3080", 0},
      {"3181", 0},
      {"30810f", 18},
      {"3084000000ff", 261},
      {"30847ffffff9", 0x7FFFFFFF},
      {"30847ffffffa", 0},
      {"3084ffffffff", 0},
      {"308500000000ff", 0},
      {"308201", 0},
      {"30", 0},
      {"", 0},
  };
  for (const auto& [header, length] : cases) {
    const Bytes bytes = from_hex(header);
    EXPECT_EQ(X509_get_object_length(bytes.data(), bytes.size()), length) << header;
  }
  EXPECT_EQ(X509_get_object_length(nullptr, 4), 0);
}

}  // namespace
}  // namespace tarnwell
