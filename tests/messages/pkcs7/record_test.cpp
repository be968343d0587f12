/*
 * Checks how PKCS7 records are parsed, held and written again, on messages put together as
 * hexadecimal text. Small helpers nest one ContentInfo in another, `decoded` turns the text into a
 * record and `encoded` writes it back, so that most expectations are comparisons of encodings.
 * Refusals are read from the error queue, which outlasts a single call: a test that expects an
 * error empties it with take_errors beforehand where earlier failures could have left entries.
 */
#include "messages/pkcs7/record.h"

#include <gtest/gtest.h>

#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// Content types (RFC 5652, 4-8; RFC 5272, 3.2.1; RFC 3274, 1.1).
const std::string data_type = "06092a864886f70d010701";
const std::string signed_type = "06092a864886f70d010702";
const std::string enveloped_type = "06092a864886f70d010703";
const std::string digested_type = "06092a864886f70d010705";
const std::string pki_data_type = "06082b06010505070c02";
const std::string compressed_type = "060b2a864886f70d0109100109";
// An AlgorithmIdentifier with NULL parameters, the trailing 0500.
const std::string sha1 = sequence("06052b0e03021a0500");

// Puts the content under the explicit [0] tag, a0. With data_type and 0403616263 this gives 3012,
// the 11 octets of the type, then a005 0403616263: 11 + 7 = 18, or 0x12.
std::string content_info(const std::string& type, const std::string& content) {
  return sequence(type + tlv("a0", content));
}

/// RFC 5652, 7: DigestedData of version 0 over `inner`, a ContentInfo, with a dummy digest.
std::string digested(const std::string& inner) {
  // The one-octet digest is enough here because parsing does not compare it with the content;
  // PKCS7_dataDecode does that.
  return content_info(digested_type, sequence("020100" + sha1 + inner + tlv("04", "00")));
}

/// RFC 5652, 5.1: a SignedData of version 1 without signers over `inner`.
std::string signed_data(const std::string& inner) {
  return sequence("020101" + tlv("31", sha1) + inner + "3100");
}

constexpr int asn1 = 13;
constexpr int d2i_pkcs7 = 145;

TEST(Pkcs7Record, NewRecordIsWrittenAsAnIndefiniteContentInfoWithoutContent) {
  const Owned<PKCS7> record{PKCS7_new()};
  EXPECT_EQ(PKCS7_type_nid(record.get()), Nid::undef);
  EXPECT_EQ(record->flags, CmsFlag::signed_content_version_2);
  EXPECT_EQ(record->references.value(), 1);
  // libcrypto's "UNDEF" object is 0.0.
  EXPECT_EQ(encoded(i2d_PKCS7, record.get()), "3080"
                                              "060100"
                                              "0000");
  // No record has an encoding of length 0, which is not an error code.
  EXPECT_EQ(i2d_PKCS7(nullptr, nullptr), 0);
}

TEST(Pkcs7Record, KnowsTheKindOfItsContentWhateverItsFlags) {
  const std::string octets = tlv("04", "616263");
  const struct {
    std::string der;
    bool detached;
    bool raw;
    bool is_signed;
  } cases[] = {
      {content_info(data_type, octets), false, false, false},
      {sequence(data_type), true, false, false},
      {content_info(signed_type, signed_data(sequence(data_type))), true, false, true},
      {content_info(signed_type, signed_data(content_info(data_type, octets))), false, false, true},
      // RFC 5652, 5.2: eContent is an OCTET STRING whatever its type.
      {content_info(signed_type, signed_data(content_info(enveloped_type, octets))), false, false, true},
  };
  // The flag is set by hand after parsing to show that the accessors go by the content held and
  // not by the flags.
  for (const auto& c : cases) {
    Owned<PKCS7> record = decoded(d2i_PKCS7, c.der);
    ASSERT_TRUE(record) << c.der;
    record->flags = record->flags | CmsFlag::raw_content;  // A flag changes nothing of what is held.
    EXPECT_EQ(record->detached, c.detached ? 1 : 0) << c.der;
    EXPECT_EQ(PKCS7_get0_signed(record.get()) != nullptr, c.is_signed) << c.der;
    EXPECT_EQ(PKCS7_get0_enveloped(record.get()), nullptr);
  }
  // The enveloped type inside a signedData: its octets are kept raw and flagged so, whereas the
  // same type at the top must hold an enveloped record.
  const Owned<PKCS7> inner_raw = decoded(d2i_PKCS7, cases[4].der);
  const PKCS7* inner = PKCS7_get0_signed(inner_raw.get())->contents;
  EXPECT_TRUE(has(inner->flags, CmsFlag::raw_content));
  EXPECT_EQ(PKCS7_type_nid(inner), Nid::pkcs7_enveloped);
  EXPECT_EQ(to_hex(PKCS7_content_bytes(inner)), "616263");
  // Written again: the same inner type and octets, in the indefinite form of a ContentInfo.
  EXPECT_NE(encoded(i2d_PKCS7, inner_raw.get()).find("3080" + enveloped_type + "a080" + octets + "00000000"),
            std::string::npos);
}

TEST(Pkcs7Record, RefusesWhatItCannotHold) {
  const std::string octets = tlv("04", "616263");
  const struct {
    std::string der;
    int reason;
  } cases[] = {
      // At the top, an enveloping type must hold its record.
      {content_info(signed_type, octets), 103},
      {content_info(enveloped_type, octets), 103},
      {sequence(signed_type), 103},
      {sequence(data_type + tlv("a1", octets)), 103},
      {content_info(compressed_type, sequence("020100")), 104},
      {content_info(data_type, "020100"), 4},
      {content_info(data_type, octets + octets), 8},
      // X.690, 8.1.3.6: an indefinite length ends with its end-of-contents octets.
      {sequence(data_type + "a080" + octets), 9},
      {content_info(data_type, "2480" + octets), 9},
      {content_info(signed_type, signed_data(content_info(compressed_type, "3000"))), 4},
  };
  for (const auto& [der, reason] : cases) {
    // Empties the queue, so that an entry left by the previous case cannot stand in for a missing
    // one. The last entry is compared, as nested readers may queue theirs first.
    take_errors();
    EXPECT_FALSE(decoded(d2i_PKCS7, der)) << der;
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array{asn1, d2i_pkcs7, reason})) << der;
  }
}

TEST(Pkcs7Record, ReadsAConstructedOctetStringAsOneCopy) {
  // X.690, 8.7.3: segments of either form, one of them itself constructed.
  const std::string segments = tlv("04", "6162") + "2480" + tlv("04", "63") + tlv("04", "64") + "0000";
  // The segments join in order: 6162, then 63 and 64 from the nested string. The first 0000 after
  // them closes the outer string, the next two close the [0] and the SEQUENCE. Written back, the
  // content is one primitive string of length 4.
  Owned<PKCS7> record =
      decoded(d2i_PKCS7, "3080" + data_type + "a080" + "2480" + segments + "0000" + "00000000");
  ASSERT_TRUE(record);
  EXPECT_EQ(to_hex(PKCS7_content_bytes(record.get())), "61626364");
  EXPECT_EQ(encoded(i2d_PKCS7, record.get()),
            "3080" + data_type + "a080" + tlv("04", "61626364") + "00000000");
  // A segment of another type spoils it.
  EXPECT_FALSE(decoded(d2i_PKCS7, content_info(data_type, "2403020100")));
}

TEST(Pkcs7Record, WritesCmcContentBareAndBackAsItCame) {
  // The body is a SEQUENCE of four empty ones directly under [0], with no OCTET STRING around it.
  // The outer form is already the indefinite one that the writer uses, so the text must come back
  // unchanged.
  const std::string body = "3080" + pki_data_type + "a080" + sequence("3000300030003000") + "00000000";
  const Owned<PKCS7> record = decoded(d2i_PKCS7, body);
  ASSERT_TRUE(record);
  EXPECT_EQ(encoded(i2d_PKCS7, record.get()), body);
}

TEST(Pkcs7Record, ChoosesDerOnlyWhereTheFlagsAndTheTypeAgree) {
  const std::string detached = content_info(signed_type, signed_data(sequence(data_type)));
  const std::string attached =
      content_info(signed_type, signed_data(content_info(data_type, tlv("04", "61"))));
  // Replaces all flags that parsing has set, so the choice of form depends on `flags` and the type
  // alone.
  const auto written = [](const std::string& der, CmsFlag flags) {
    Owned<PKCS7> record = decoded(d2i_PKCS7, der);
    record->flags = flags;
    return encoded(i2d_PKCS7, record.get());
  };
  // The inner ContentInfo keeps its indefinite form inside a DER outer one.
  EXPECT_EQ(
      written(detached, CmsFlag::detached_der),
      content_info(signed_type, sequence("020101" + tlv("31", sha1) + "3080" + data_type + "0000" + "3100")));
  // The first two octets tell the form: 3080 is a SEQUENCE of indefinite length. The detached flag
  // does not fit a message with content, nor the enveloped flag a signed one, so both fall back to
  // it.
  EXPECT_EQ(written(attached, CmsFlag::detached_der).substr(0, 4), "3080");
  EXPECT_EQ(written(detached, CmsFlag::enveloped_der).substr(0, 4), "3080");
}

TEST(Pkcs7Record, NestsAtMostThirtyTwoDeep) {
  std::string nested = content_info(data_type, tlv("04", "61"));
  // The data record is level 1 and the loop adds 31 more, which makes 32; one further wrapping is
  // the 33rd and is refused.
  for (int depth = 2; depth <= 32; ++depth) nested = digested(nested);
  EXPECT_TRUE(decoded(d2i_PKCS7, nested));
  take_errors();
  EXPECT_FALSE(decoded(d2i_PKCS7, digested(nested)));
  // The front entry is the one queued first, where the depth ran out; the levels around it may add
  // their own afterwards.
  EXPECT_EQ(take_errors().front(), (std::array{asn1, d2i_pkcs7, 4}));
}

TEST(Pkcs7Record, FillsTheCallersRecordInPlaceAndLeavesItOnFailure) {
  Owned<PKCS7> record{PKCS7_new()};
  // A second reference to the same object. Decoding into `held` must fill that object and not
  // replace it: the count stays 2 and `record` sees the new content. The NULL, 0500, where an
  // OCTET STRING belongs then fails and leaves the content at 61.
  PKCS7* held = add_reference(record.get());
  ASSERT_TRUE(decodes(d2i_PKCS7, held, content_info(data_type, tlv("04", "61"))));
  EXPECT_EQ(record->references.value(), 2);
  EXPECT_FALSE(decodes(d2i_PKCS7, held, content_info(data_type, "0500")));
  EXPECT_EQ(to_hex(PKCS7_content_bytes(record.get())), "61");
  PKCS7_free(held);
  EXPECT_EQ(record->references.value(), 1);
  PKCS7_content_free(record.get());
  EXPECT_EQ(PKCS7_get0_octets(record.get()), nullptr);
}

TEST(Pkcs7Record, SetTypeGivesTheEmptyContentOfTheType) {
  const Owned<PKCS7> record{PKCS7_new()};
  ASSERT_EQ(PKCS7_set_type(record.get(), Nid::pkcs7_signed), 1);
  PKCS7_SIGNED* content = PKCS7_get0_signed(record.get());
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(::ASN1_INTEGER_get(content->version), 1);
  ASSERT_EQ(PKCS7_set_type(content->contents, Nid::pkcs7_data), 1);
  // The forms alternate: indefinite outer ContentInfo, definite signedData, indefinite inner
  // ContentInfo. Empty sets are written as 3100 and the empty data as 0400, not left out.
  EXPECT_EQ(encoded(i2d_PKCS7, record.get()),
            "3080" + signed_type + "a080" +
                sequence(std::string{"020101"} + "3100" + "3080" + data_type + "a080" + "0400" + "00000000" +
                         "3100") +
                "00000000");
}

}  // namespace
}  // namespace tarnwell
