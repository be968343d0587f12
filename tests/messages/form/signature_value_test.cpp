/*
 * Checks the ASN.1 record that holds a plain form signature: a sequence of an algorithm identifier
 * and a bit string. The constants below are hex text, put together once and used both as the
 * expected encoding and as the material for damaged input. The tests encode a record built by
 * hand, decode it again, refill a caller's record, and then pass broken encodings whose error
 * entries are compared.
 */
#include "messages/form/signature_value.h"

#include <gtest/gtest.h>

#include "support/codecs.h"
#include "support/errors.h"
#include "support/hostile.h"

namespace tarnwell {
namespace {

// md5WithRSAEncryption (RFC 8017, A.2.4) with NULL parameters, and a signature whose last byte is zero.
const std::string algorithm = sequence(tlv("06", "2a864886f70d010104") + "0500");
// The leading 00 is the count of unused bits; the signature itself is 01 02 03 00.
const std::string signature = tlv("03", "00"
                                        "01020300");
const std::string value = sequence(algorithm + signature);

TEST(FormSignatureValue, IsTheAlgorithmAndTheWholeBytesOfTheSignature) {
  EXPECT_EQ(value, "3016300d06092a864886f70d0101040500030500"
                   "01020300");

  const Owned<FORM_SIGN> made{FORM_SIGN_new()};
  ::X509_ALGOR_set0(made->signatureAlgorithm, ::OBJ_txt2obj("1.2.840.113549.1.1.4", 1), V_ASN1_NULL, nullptr);
  uint8_t bytes[] = {1, 2, 3, 0};
  ::ASN1_BIT_STRING_set(made->signature, bytes, sizeof bytes);
  // Fixes the unused bits at zero. Without the flag the encoder drops trailing zero bits, and 01
  // 02 03 00 would be written as 01 02 03.
  made->signature->flags = ASN1_STRING_FLAG_BITS_LEFT;
  EXPECT_EQ(encoded(i2d_FORM_SIGN, made.get()), value);

  const Owned<FORM_SIGN> read = decoded(d2i_FORM_SIGN, value);
  ASSERT_TRUE(read);
  EXPECT_EQ(::ASN1_STRING_length(read->signature), 4);
  EXPECT_EQ(encoded(i2d_FORM_SIGN, read.get()), value);
  EXPECT_EQ(i2d_FORM_SIGN(nullptr, nullptr), 0);
}

TEST(FormSignatureValue, FillsACallersRecordInPlaceAndKeepsItOnFailure) {
  FORM_SIGN* record = FORM_SIGN_new();
  const Owned<FORM_SIGN> owner{record};
  EXPECT_TRUE(decodes(d2i_FORM_SIGN, &record, value));
  EXPECT_EQ(record, owner.get());
  // The signature is absent, so decoding fails; the record must still encode to the value read
  // before.
  EXPECT_FALSE(decodes(d2i_FORM_SIGN, &record, sequence(algorithm)));
  EXPECT_EQ(encoded(i2d_FORM_SIGN, record), value);
  take_errors();
}

TEST(FormSignatureValue, SaysWhyHostileInputCannotBeRead) {
  // Among the rows are lengths beyond the input, such as 255 bytes claimed where 22 follow, an
  // indefinite length, a trailing element, and members that are absent, swapped or of the wrong
  // type.
  const std::pair<std::string, Errors> cases[] = {
      {"", {{13, 235, 5}}},
      {"0500", {{13, 235, 7}}},
      {"3084ffffffff" + algorithm + signature, {{13, 235, 5}}},
      {"3084000000ff" + algorithm + signature, {{13, 235, 5}}},
      {"3085010000000000", {{13, 235, 5}}},
      {"3080" + algorithm + signature, {{13, 235, 9}}},
      {sequence(algorithm + signature + "0500"), {{13, 235, 8}}},
      {sequence(algorithm), {{13, 235, 4}}},
      {sequence(algorithm + tlv("04", "01020300")), {{13, 235, 4}}},
      {sequence(algorithm + "0384ffffffff00"), {{13, 235, 4}}},
      {sequence(signature + algorithm), {{13, 235, 4}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_FORM_SIGN, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(FormSignatureValue, RefusesEveryCutOfItself) {
  const Bytes der = from_hex(value);
  for_each_cut(der, [](ByteView part) {
    const uint8_t* in = part.data();
    EXPECT_EQ(d2i_FORM_SIGN(nullptr, &in, std::ssize(part)), nullptr);
    // A failed call leaves the caller's pointer where it was.
    EXPECT_EQ(in, part.data());
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()[1], 235);
  });
}

}  // namespace
}  // namespace tarnwell
