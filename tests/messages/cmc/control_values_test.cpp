/*
 * Decodes the values of four CMC controls from hexadecimal DER, checks the members and encodes
 * them again, expecting the very octets that were read. Two tests also build a value member by
 * member and compare it with DER spelt out by hand. Malformed input must give a null object and
 * known entries in the error queue. take_errors empties that queue, so each failing input is
 * checked against its own entries alone, and some tests end by checking that nothing is left
 * there.
 */
#include "messages/cmc/control_values.h"

#include <gtest/gtest.h>

#include "messages/cmc/cmc_samples.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// The token 0102 is 258, two different octets, so losing or swapping one would show. The
// CMCStatusInfo cases reuse this value as their otherInfo.
const std::string pend_info = sequence(integer("0102") + generalized("20250101120000Z"));

TEST(CmcPendInfo, HasAnIntegerTokenAndAPossibleTime) {
  const Owned<CMP_PEND_INFO> read = decoded(d2i_CMP_PEND_INFO, pend_info);
  ASSERT_TRUE(read);
  EXPECT_EQ(::ASN1_INTEGER_get(read->pendToken), 0x102);
  EXPECT_EQ(text_of(bytes_of(*read->pendTime)), "20250101120000Z");
  // Encoding gives the same octets back, so neither the token nor the time text is normalised on
  // the way.
  EXPECT_EQ(encoded(i2d_CMP_PEND_INFO, read.get()), pend_info);

  // RFC 5272's OCTET STRING token, a UTCTime, and texts that are no times.
  for (const std::string& der : {sequence(tlv("04", "0102") + generalized("20250101120000Z")),
                                 sequence(integer("01") + tlv("17", text("250101120000Z"))),
                                 sequence(integer("01") + generalized("20251301120000Z")),
                                 sequence(integer("01") + generalized("2025")), sequence(integer("01"))}) {
    // The inputs fail in turn for an OCTET STRING token, a UTCTime, month 13, a time cut after the
    // year and a missing time. The last shows that pendTime is required.
    EXPECT_FALSE(decoded(d2i_CMP_PEND_INFO, der)) << der;
    // All five leave the same single entry, so the entry does not tell which member was at fault.
    EXPECT_EQ(take_errors(), (Errors{{13, 288, 4}})) << der;
  }
}

// The otherInfo is either an INTEGER, failInfo, or a SEQUENCE, pendInfo, and the tag decides which
// one is read. statusString before it is optional too, so both are tried with and without it.
TEST(CmcStatusInfo, KeepsTheKindOfItsOtherInfo) {
  // Status 3 for the body parts 1 and 4294967295, put in front of every case.
  const std::string head = "020103" + sequence("020101" + largest_body_part);
  const struct {
    std::string rest;
    bool with_text;
    CmcOtherInfo other;
  } cases[] = {
      {"", false, CmcOtherInfo::none},
      {tlv("0c", text("pending")), true, CmcOtherInfo::none},
      {"020102", false, CmcOtherInfo::fail_info},
      {pend_info, false, CmcOtherInfo::pend_info},
      {tlv("0c", text("pending")) + pend_info, true, CmcOtherInfo::pend_info},
  };
  for (const auto& [rest, with_text, other] : cases) {
    const std::string der = sequence(head + rest);
    const Owned<CMP_STATUS_INFO> read = decoded(d2i_CMP_STATUS_INFO, der);
    ASSERT_TRUE(read) << der;
    EXPECT_EQ(read->statusString != nullptr, with_text);
    EXPECT_EQ(read->otherInfo, other);
    // The kind and the pointers must agree: the pointer that otherInfo names is set and the other
    // is null, and with the kind none both are null.
    EXPECT_EQ(read->failInfo != nullptr, other == CmcOtherInfo::fail_info);
    EXPECT_EQ(read->pendInfo != nullptr, other == CmcOtherInfo::pend_info);
    EXPECT_EQ(encoded(i2d_CMP_STATUS_INFO, read.get()), der);

    ASSERT_EQ(sk_ASN1_STRING_num(read->bodyList.get()), 2);
    uint64_t largest = 0;
    // The unsigned 64-bit getter is used because 2^32 - 1 does not fit a signed 32-bit long. It
    // returns 1 on success.
    EXPECT_EQ(::ASN1_INTEGER_get_uint64(&largest, sk_ASN1_STRING_value(read->bodyList.get(), 1)), 1);
    EXPECT_EQ(largest, 4294967295U);
  }
  // Absent optional members are no errors, so passing over them may leave no entries behind.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

// Starts from an empty object whose bodyList already exists, so numbers can be pushed without
// creating the list first.
TEST(CmcStatusInfo, IsBuiltFromItsMembers) {
  const Owned<CMP_STATUS_INFO> status{CMP_STATUS_INFO_new()};
  EXPECT_EQ(status->otherInfo, CmcOtherInfo::none);
  EXPECT_EQ(sk_ASN1_STRING_num(status->bodyList.get()), 0);
  ::ASN1_INTEGER_set(status->cMCStatus.get(), 2);
  sk_ASN1_STRING_push(status->bodyList.get(), integer_of(1));
  status->statusString = make_asn1_string(V_ASN1_UTF8STRING, bytes_of(std::string_view{"refused"}));
  // The kind is set ahead of its value on purpose, to reach the half-filled state that is encoded
  // next.
  status->otherInfo = CmcOtherInfo::fail_info;
  // A kind without its value writes no otherInfo.
  EXPECT_EQ(encoded(i2d_CMP_STATUS_INFO, status.get()),
            sequence("020102" + sequence("020101") + tlv("0c", text("refused"))));
  // With the value 2 in place the kind set earlier takes effect, and 020102 now follows the text.
  status->failInfo.reset(integer_of(2));
  EXPECT_EQ(encoded(i2d_CMP_STATUS_INFO, status.get()), failed_status);
  // A null object has the length 0, not a negative failure.
  EXPECT_EQ(i2d_CMP_STATUS_INFO(nullptr, nullptr), 0);
}

// The date, secret and comment have the tags 18, 04 and 0c, which all differ, so a missing member
// is known by the tag of the one that follows. Their order is fixed all the same.
TEST(CmcRevokeRequest, ReadsEachOptionalMemberByItsTag) {
  const std::string head = name_der("Tarnwell CA") + integer("0f") + tlv("0a", "01");
  const std::string date = generalized("20250101000000Z");
  const std::string secret = tlv("04", text("secret"));
  const std::string comment = tlv("0c", text("lost"));
  const struct {
    std::string rest;
    bool with_date, with_secret, with_comment;
  } cases[] = {
      {"", false, false, false},           {date, true, false, false},
      {secret, false, true, false},        {comment, false, false, true},
      {date + comment, true, false, true}, {date + secret + comment, true, true, true},
  };
  for (const auto& [rest, with_date, with_secret, with_comment] : cases) {
    const std::string der = sequence(head + rest);
    const Owned<CMP_REVOKE_REQUEST> read = decoded(d2i_CMP_REVOKE_REQUEST, der);
    ASSERT_TRUE(read) << der;
    EXPECT_EQ(read->invalidityDate != nullptr, with_date);
    EXPECT_EQ(read->sharedSecret != nullptr, with_secret);
    EXPECT_EQ(read->comment != nullptr, with_comment);
    EXPECT_EQ(::ASN1_ENUMERATED_get(read->reason), 1);
    // The issuer is compared as DER, which covers the string types as well as the text.
    EXPECT_EQ(der_hex(::i2d_X509_NAME, read->issuerName), name_der("Tarnwell CA"));
    EXPECT_EQ(encoded(i2d_CMP_REVOKE_REQUEST, read.get()), der);
  }
  // No 30 February; the members out of order; the reason an INTEGER rather than an ENUMERATED.
  const std::string unsound[] = {sequence(head + generalized("20250230000000Z")),
                                 sequence(head + comment + date),
                                 sequence(name_der("Tarnwell CA") + integer("0f") + "020101")};
  for (const std::string& der : unsound) {
    EXPECT_FALSE(decoded(d2i_CMP_REVOKE_REQUEST, der)) << der;
    const Errors errors = take_errors();
    ASSERT_EQ(errors.size(), 1U);
    // Only the middle number is compared, so the last one may differ from input to input.
    EXPECT_EQ(errors[0][1], 284);
  }
}

TEST(CmcAddExtensions, ComesBackWithItsReferencesAndExtensions) {
  const Owned<CMP_ADD_EXTENSIONS> made{CMP_ADD_EXTENSIONS_new()};
  ::ASN1_INTEGER_set(made->pkiDataReference.get(), 0);
  // Empty lists are written as 3000 and not left out, since both are required members.
  EXPECT_EQ(encoded(i2d_CMP_ADD_EXTENSIONS, made.get()), sequence("020100"
                                                                  "3000"
                                                                  "3000"));
  sk_ASN1_STRING_push(made->certReferences.get(), integer_of(2));
  // The second reference has the top bit of its 32 set, so it needs a leading zero octet to stay
  // positive when written.
  sk_ASN1_STRING_push(made->certReferences.get(), read_hex(::d2i_ASN1_INTEGER, largest_body_part));
  sk_X509_EXTENSION_push(made->extensions.get(), read_hex(::d2i_X509_EXTENSION, ca_extension));
  const std::string der =
      sequence("020100" + sequence("020102" + largest_body_part) + sequence(ca_extension));
  EXPECT_EQ(encoded(i2d_CMP_ADD_EXTENSIONS, made.get()), der);

  const Owned<CMP_ADD_EXTENSIONS> read = decoded(d2i_CMP_ADD_EXTENSIONS, der);
  ASSERT_TRUE(read);
  EXPECT_EQ(sk_ASN1_STRING_num(read->certReferences.get()), 2);
  EXPECT_EQ(sk_X509_EXTENSION_num(read->extensions.get()), 1);
  EXPECT_EQ(encoded(i2d_CMP_ADD_EXTENSIONS, read.get()), der);
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

// One table serves two types. The third number of an entry follows the damage: 5 for no input, 7
// for another outer tag, 4 for a missing or unfit member, 8 for a surplus one and 9 for an
// indefinite length that is never ended.
TEST(CmcControlValues, SayWhichPartCannotBeRead) {
  using Decode = bool (*)(const std::string&);
  // The lambdas capture nothing, so they convert to the plain function pointer Decode, and they
  // reduce each typed result to a bool.
  const auto status = [](const std::string& der) { return decoded(d2i_CMP_STATUS_INFO, der) != nullptr; };
  const auto extensions = [](const std::string& der) {
    return decoded(d2i_CMP_ADD_EXTENSIONS, der) != nullptr;
  };
  const struct {
    Decode decode;
    std::string der;
    Errors errors;
  } cases[] = {
      {status, "", {{13, 286, 5}}},
      {status, "0400", {{13, 286, 7}}},
      {status, sequence("020100"), {{13, 286, 4}}},
      {status, sequence("020100" + sequence("0400")), {{13, 286, 4}}},
      {status,
       sequence("020100"
                "3000"
                "0400"),
       {{13, 286, 8}}},
      {status,
       sequence("020100"
                "3000" +
                sequence("020101")),
       {{13, 288, 4}, {13, 286, 4}}},
      {status,
       sequence("020100"
                "3000"
                "020101"
                "020101"),
       {{13, 286, 8}}},
      {status,
       "3080020100"
       "3000",
       {{13, 286, 9}}},
      {extensions,
       sequence("020100"
                "3000"),
       {{13, 292, 4}}},
      {extensions,
       sequence("020100"
                "3000" +
                sequence("0500")),
       {{13, 292, 4}}},
      {extensions,
       sequence("020100"
                "3000"
                "3000"
                "3000"),
       {{13, 292, 8}}},
  };
  for (const auto& [decode, der, errors] : cases) {
    EXPECT_FALSE(decode(der)) << der;
    // The whole queue is compared in order. A pendInfo without its time leaves the entry of the
    // inner type, 288, before that of the outer one, 286.
    EXPECT_EQ(take_errors(), errors) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
