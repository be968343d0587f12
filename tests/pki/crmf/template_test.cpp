/*
 * Checks the certificate template and its validity on their own, against hex samples in which a
 * context tag replaces the universal one. That hides the type of a time, so the reader has to find
 * it again from the text. Records are built, written, read back and compared, and the openssl
 * command reads one sample as an independent witness. Inputs that fail must leave exactly the
 * error listed, and successful ones none.
 */
#include "pki/crmf/template.h"

#include <gtest/gtest.h>

#include "pki/crmf/crmf_samples.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// A time as a table row gives it: made turns it into the library's object and expect_time compares
// one with it, so the same row serves writing and reading.
struct Moment {
  int type;  ///< 0 for none.
  std::string_view text;
};

ASN1_TIME* made(Moment moment) { return moment.type == 0 ? nullptr : time_of(moment.type, moment.text); }

void expect_time(const ASN1_TIME* time, Moment moment) {
  if (moment.type == 0) {
    EXPECT_EQ(time, nullptr);
    // An absent time must be a null pointer, not an empty object, and there is nothing more to
    // look at.
    return;
  }
  // Leaves just this helper when it fails, so the lines below never follow a null pointer.
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->type, moment.type);
  EXPECT_EQ(text_of(bytes_of(*time)), moment.text);
}

TEST(CrmfValidity, KeepsTheTypeOfEachTimeUnderItsImplicitTag) {
  // Under tags 80 and 81 the text alone tells the types apart. 250101000000Z is a sound UTCTime,
  // while 20500101000000Z read that way would have month 50, so it is a GeneralizedTime.
  const struct {
    Moment not_before, not_after;
    std::string der;
  } cases[] = {
      {{V_ASN1_UTCTIME, "250101000000Z"},
       {V_ASN1_UTCTIME, "260101000000Z"},
       sequence(tlv("80", text("250101000000Z")) + tlv("81", text("260101000000Z")))},
      {{V_ASN1_UTCTIME, "491231235959Z"},
       {V_ASN1_GENERALIZEDTIME, "20500101000000Z"},
       sequence(tlv("80", text("491231235959Z")) + tlv("81", text("20500101000000Z")))},
      {{}, {V_ASN1_UTCTIME, "260101000000Z"}, sequence(tlv("81", text("260101000000Z")))},
      // Not a sound UTCTime (month 49), so a GeneralizedTime.
      {{V_ASN1_GENERALIZEDTIME, "20491231235959Z"}, {}, sequence(tlv("80", text("20491231235959Z")))},
      {{V_ASN1_UTCTIME, "4912312359Z"},
       {V_ASN1_GENERALIZEDTIME, "205001010000+0300"},
       sequence(tlv("80", text("4912312359Z")) + tlv("81", text("205001010000+0300")))},
      {{}, {}, "3000"},
  };
  for (const auto& [not_before, not_after, der] : cases) {
    const Owned<CRMF_VAL> validity{CRMF_VAL_new()};
    validity->notBefore = made(not_before);
    validity->notAfter = made(not_after);
    EXPECT_EQ(encoded(i2d_CRMF_VAL, validity.get()), der);

    // The type is nowhere in the DER, so getting it back here is the real test.
    const Owned<CRMF_VAL> read = decoded(d2i_CRMF_VAL, der);
    ASSERT_TRUE(read) << der;
    expect_time(read->notBefore, not_before);
    expect_time(read->notAfter, not_after);
  }
  // Finding out that a text is not a UTCTime must not leave an error behind when it turns out to
  // be a GeneralizedTime.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CrmfValidity, RefusesTimesThatAreNeitherKind) {
  // Each text fails both readings. 991301000000Z has month 13 as a UTCTime and day 00 as a
  // GeneralizedTime; 2050010100000Z has month 50 as the first and a single digit for the seconds
  // as the second.
  for (const std::string& time :
       {tlv("80", text("991301000000Z")), tlv("80", text("2050010100000Z")), tlv("81", ""),
        tlv("81", text("20501301000000Z")), tlv("80", text("abc"))}) {
    EXPECT_FALSE(decoded(d2i_CRMF_VAL, sequence(time))) << time;
    EXPECT_EQ(take_errors(), (Errors{{13, 258, 4}}));
  }
}

/// Every member, each under its IMPLICIT tag: a Name's SET follows [3] or [5] directly.
std::string full_template_der() {
  // 0080 is 128, with a leading zero octet to keep it positive. The first octet of 87 and 88
  // counts unused bits: 00ab uses all eight, 06c0 just the top two. substr(4) removes the tag and
  // one-octet length of the key info, which a6 replaces.
  return sequence(tlv("80", "02") + tlv("81", "0080") + tlv("a2", tlv("06", "2a85030701010302")) +
                  tlv("a3", name_contents("Tarnwell CA")) +
                  tlv("a4", tlv("80", text("250101000000Z")) + tlv("81", text("20500101000000Z"))) +
                  tlv("a5", name_contents("Tarnwell")) + tlv("a6", public_key_info.substr(4)) +
                  tlv("87", "00ab") + tlv("88", "06c0") + tlv("a9", ca_extension));
}

TEST(CrmfTemplate, WritesEveryMemberUnderItsImplicitTag) {
  const Owned<CRMF_CERT_TEMPLATE> made{CRMF_CERT_TEMPLATE_new()};
  made->version = integer_of(2);
  made->serialNumber = integer_of(128);
  made->signingAlg = read_hex(::d2i_X509_ALGOR, signing_algorithm);
  made->issuer = name_of("Tarnwell CA").release();
  // A new template has no validity, as the empty one written as 3000 shows, so it is made before
  // its times are set.
  made->validity = CRMF_VAL_new();
  made->validity->notBefore = time_of(V_ASN1_UTCTIME, "250101000000Z");
  made->validity->notAfter = time_of(V_ASN1_GENERALIZEDTIME, "20500101000000Z");
  made->subject = name_of("Tarnwell").release();
  made->publicKey = read_hex(d2i_X509_PUBKEY, public_key_info);
  // Given here with the universal tag 03, which the writer has to exchange for 87.
  made->issuerUID = read_hex(::d2i_ASN1_BIT_STRING, "0302"
                                                    "00ab");
  made->subjectUID = read_hex(::d2i_ASN1_BIT_STRING, "0302"
                                                     "06c0");
  made->extensions = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(made->extensions, read_hex(::d2i_X509_EXTENSION, ca_extension));
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, made.get()), full_template_der());

  // The names and times come back as their universal selves, as any other reader of them expects.
  const Owned<CRMF_CERT_TEMPLATE> read = decoded(d2i_CRMF_CERT_TEMPLATE, full_template_der());
  ASSERT_TRUE(read);
  EXPECT_EQ(der_hex(::i2d_X509_NAME, read->issuer), name_der("Tarnwell CA"));
  EXPECT_EQ(der_hex(::i2d_X509_NAME, read->subject), name_der("Tarnwell"));
  // Compares the names as libcrypto does, not just their DER, so the name read must work as a full
  // X509_NAME.
  EXPECT_EQ(::X509_NAME_cmp(read->subject, made->subject), 0);
  expect_time(read->validity->notBefore, {V_ASN1_UTCTIME, "250101000000Z"});
  expect_time(read->validity->notAfter, {V_ASN1_GENERALIZEDTIME, "20500101000000Z"});
  EXPECT_EQ(::ASN1_INTEGER_get(read->serialNumber), 128);
  EXPECT_EQ(encoded(i2d_X509_PUBKEY, read->publicKey), public_key_info);
  // The count of six unused bits must survive the change of tag.
  EXPECT_EQ(der_hex(::i2d_ASN1_BIT_STRING, read->subjectUID), "030206c0");
  EXPECT_EQ(sk_X509_EXTENSION_num(read->extensions), 1);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, read.get()), full_template_der());
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(CrmfTemplate, AnotherParserSeesTheImplicitTags) {
  // Needs the openssl command at run time. It knows nothing of this type and so shows the bare
  // structure.
  const std::string parsed =
      output_of("openssl asn1parse -inform DER", text_of(from_hex(full_template_der())));
  // d is the depth, hl the header's length and l that of the contents. The 32 octets of [4] are
  // two times with headers, 2+13 and 2+15. A SET directly below [3], and an extension directly
  // below [9], show that no universal SEQUENCE tag is left between them.
  for (const char* line : {"d=1  hl=2 l=  22 cons: cont [ 3 ]", "d=2  hl=2 l=  20 cons: SET",
                           "d=1  hl=2 l=  32 cons: cont [ 4 ]", "d=2  hl=2 l=  13 prim: cont [ 0 ]",
                           "d=2  hl=2 l=  15 prim: cont [ 1 ]", "d=1  hl=2 l=  19 cons: cont [ 5 ]",
                           "d=1  hl=2 l=  17 cons: cont [ 9 ]", "d=2  hl=2 l=  15 cons: SEQUENCE"}) {
    EXPECT_NE(parsed.find(line), std::string::npos) << line << "\n" << parsed;
  }
}

TEST(CrmfTemplate, LeavesOutAnEmptyListOfExtensions) {
  const Owned<CRMF_CERT_TEMPLATE> made{CRMF_CERT_TEMPLATE_new()};
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, made.get()), "3000");
  // An empty list is not the same as a null one in memory, but both have to be written as nothing.
  made->extensions = sk_X509_EXTENSION_new_null();
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, made.get()), "3000");

  // An [9] of length 0 is accepted as a list without entries, yet it is not written again, so
  // 3002a900 comes back as 3000.
  const Owned<CRMF_CERT_TEMPLATE> read = decoded(d2i_CRMF_CERT_TEMPLATE, "3002a900");
  ASSERT_TRUE(read);
  EXPECT_EQ(sk_X509_EXTENSION_num(read->extensions), 0);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, read.get()), "3000");
}

TEST(CrmfTemplate, CannotBeWrittenWithATimeOfAnotherType) {
  const Owned<CRMF_CERT_TEMPLATE> made{CRMF_CERT_TEMPLATE_new()};
  made->validity = CRMF_VAL_new();
  // An implicit tag would hide the wrong type from a reader, so writing has to refuse it. The
  // failure must pass from the time through the validity to the template, which gives 0.
  made->validity->notAfter = time_of(V_ASN1_OCTET_STRING, "260101000000Z");
  EXPECT_EQ(i2d_CRMF_CERT_TEMPLATE(made.get(), nullptr), 0);
  EXPECT_EQ(i2d_CRMF_CERT_TEMPLATE(nullptr, nullptr), 0);
}

TEST(CrmfTemplate, FillsTheCallersRecordOrNone) {
  CRMF_CERT_TEMPLATE* const mine = CRMF_CERT_TEMPLATE_new();
  const Owned<CRMF_CERT_TEMPLATE> owner{mine};
  mine->version = integer_of(1);

  // slot is what the decoder may change, while mine and owner keep the original pointer for
  // comparison and for freeing.
  CRMF_CERT_TEMPLATE* slot = mine;
  // Version 1 is followed by an INTEGER that the template has no place for. The failed read must
  // leave the caller's record alive, since it is used again below.
  EXPECT_FALSE(decodes(d2i_CRMF_CERT_TEMPLATE, &slot,
                       "3006"
                       "800101"
                       "020100"));
  EXPECT_EQ(take_errors(), (Errors{{13, 256, 4}}));
  EXPECT_EQ(::ASN1_INTEGER_get(mine->version), 1);

  EXPECT_TRUE(decodes(d2i_CRMF_CERT_TEMPLATE, &slot, sequence(tlv("a5", name_contents("Tarnwell")))));
  EXPECT_EQ(slot, mine);
  // Filling replaces the whole record: the new DER has no version, so the old one must be gone.
  EXPECT_EQ(mine->version, nullptr);
  EXPECT_EQ(der_hex(::i2d_X509_NAME, mine->subject), name_der("Tarnwell"));
}

TEST(CrmfTemplate, SaysWhyItCannotBeRead) {
  // Pairs a DER with the reason, the last number of the single error expected. 0500 is a NULL
  // where a SEQUENCE is due and gives 7. 3005810101800101 has [1] before [0] and gives 4, the
  // reason for a member that failed.
  const std::pair<std::string, int> cases[] = {
      {"", 5},
      {"0500", 7},
      {"3003"
       "80",
       5},  // Shorter than its header says.
      {"3080"
       "800101",
       9},  // No end of contents.
      // A member that the type lacks, and one out of order: the engine reads the last optional member as
      // required while content remains, and so reports these as that member's failure.
      {"3006"
       "800101"
       "020100",
       4},
      {"3005"
       "810101"
       "800101",
       4},
      {"3003"
       "a30130",
       4},                                             // A name cut short.
      {sequence(tlv("a4", tlv("80", text("1")))), 4},  // A time that is none.
      {sequence(tlv("83", name_contents("A"))), 4},    // A name must be constructed.
  };
  for (const auto& [der, reason] : cases) {
    EXPECT_FALSE(decoded(d2i_CRMF_CERT_TEMPLATE, der)) << der;
    EXPECT_EQ(take_errors(), (Errors{{13, 256, reason}})) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
