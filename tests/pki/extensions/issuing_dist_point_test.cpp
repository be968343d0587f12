/*
 * Compares the DER of issuing distribution points built through the setters with what openssl
 * makes from a configuration section, then feeds the reader hand-written BER and malformed values.
 * The constants below are shared hex fragments, joined by sequence and tlv into whole values.
 * Since the members are tagged [0] to [5] and must come in that order, the fragments have to be
 * joined in tag order too.
 */
#include "pki/extensions/issuing_dist_point.h"

#include <gtest/gtest.h>

#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

const std::string uri = tlv("86", to_hex(bytes_of("http://example.com/crl")));
// The inner a0 selects the full name among the forms of a distribution point name, and the outer
// a0 is the distributionPoint member itself.
const std::string full_name = tlv("a0", tlv("a0", uri));
// Tag [3], two octets: 5 unused bits, then 60, which is 0110 0000. Bits 1 and 2, counted from the
// most significant end, are keyCompromise and CACompromise.
const std::string key_and_ca_compromise = "83020560";

Owned<ISSUING_DIST_POINT> with_flags(IdpFlag flags) {
  Owned<ISSUING_DIST_POINT> value{ISSUING_DIST_POINT_new()};
  EXPECT_EQ(ISSUING_DIST_POINT_flags_set(value.get(), flags), 1);
  return value;
}

TEST(IssuingDistributionPoint, EqualsWhatOpensslBuildsFromTheSameInputs) {
  Owned<ISSUING_DIST_POINT> full = with_flags(IdpFlag::only_user_certs | IdpFlag::indirect_crl);
  EXPECT_EQ(ISSUING_DIST_POINT_fullname_add(full.get(), GeneralNameKind::uri, "http://example.com/crl"), 1);
  // The mask counts reasons from the least significant bit: 0x6 = 2 + 4 sets reasons 1 and 2, the
  // same two that the openssl section below names.
  EXPECT_EQ(ISSUING_DIST_POINT_reasons_set(full.get(), 0x6), 1);

  Owned<ISSUING_DIST_POINT> relative = with_flags(IdpFlag::only_ca_certs | IdpFlag::only_attribute_certs);
  Owned<X509_NAME> name{::X509_NAME_new()};
  // The length of -1 takes the text up to its terminator, the position of -1 appends, and the
  // final 0 starts a new RDN. The name thus holds a single RDN, which is what a relative name
  // consists of.
  ASSERT_EQ(::X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC,
                                         reinterpret_cast<const uint8_t*>("Partition 1"), -1, -1, 0),
            1);
  EXPECT_EQ(ISSUING_DIST_POINT_relativename_set(relative.get(), name.get()), 1);

  const std::pair<const ISSUING_DIST_POINT*, std::string> cases[] = {
      {full.get(), "fullname = URI:http://example.com/crl\nonlysomereasons = keyCompromise, CACompromise\n"
                   "onlyuser = TRUE\nindirectCRL = TRUE\n"},
      {relative.get(),
       "relativename = partition\nonlyCA = TRUE\nonlyAA = TRUE\n[partition]\nCN = Partition 1\n"},
  };
  for (const auto& [value, section] : cases) {
    // The word critical affects the extension around the value, not the value compared here. The
    // reference @idp points openssl to the section that each case supplies.
    const Bytes peer = crl_extension_by_openssl("2.5.29.28", "issuingDistributionPoint = critical, @idp",
                                                "[idp]\n" + section);
    EXPECT_EQ(encoded(i2d_ISSUING_DIST_POINT, value), to_hex(peer)) << section;
  }
}

TEST(IssuingDistributionPoint, WritesOnlyTheFlagsThatAreTrue) {
  // The temporary value lives until the end of the full expression, so the pointer from get()
  // stays valid while it is encoded. A false flag is the default, which DER leaves out; with no
  // flag set an empty SEQUENCE remains.
  EXPECT_EQ(encoded(i2d_ISSUING_DIST_POINT, with_flags(IdpFlag::indirect_crl).get()), "30038401ff");
  EXPECT_EQ(encoded(i2d_ISSUING_DIST_POINT, with_flags(IdpFlag::none).get()), "3000");
  EXPECT_EQ(i2d_ISSUING_DIST_POINT(nullptr, nullptr), 0);

  const Owned<ISSUING_DIST_POINT> value = with_flags(IdpFlag::only_user_certs | IdpFlag::only_ca_certs);
  // Setting flags replaces the earlier ones instead of adding to them, so the two flags given at
  // creation must be cleared.
  EXPECT_EQ(ISSUING_DIST_POINT_flags_set(value.get(), IdpFlag::only_attribute_certs), 1);
  EXPECT_EQ(value->onlyContainsAttributeCerts, 0xFF);
  EXPECT_EQ(value->onlyContainsUserCerts | value->onlyContainsCACerts | value->indirectCRL, 0);

  EXPECT_EQ(ISSUING_DIST_POINT_flags_set(nullptr, IdpFlag::indirect_crl), 0);
  EXPECT_EQ(ISSUING_DIST_POINT_reasons_set(nullptr, 1), 0);
  // The parentheses matter: they ask for two copies of one triple, one for each refused setter.
  // Writing the null value above therefore left no error.
  EXPECT_EQ(take_errors(), Errors(2, {34, 110, 121}));
}

TEST(IssuingDistributionPoint, ReadsBerAsRfc5280DefinesItAndWritesDer) {
  // Each pair holds the input and the DER expected back. In the second row the octet 01 counts as
  // true in BER and comes back as ff. In the third, a length of 80 opens a value that 0000 closes.
  const std::pair<std::string, std::string> cases[] = {
      // Flags written as false read as false, and are left out.
      {sequence("810100820100840100850100"), "3000"},
      {sequence("8101018501ff"), sequence("8101ff8501ff")},
      // Indefinite lengths, and reasons in segments.
      {"3080a080" + tlv("a0", uri) + "0000" + "a380" + "03020560" + "0000" + "0000",
       sequence(full_name + key_and_ca_compromise)},
      {sequence(full_name + key_and_ca_compromise + "8401ff"),
       sequence(full_name + key_and_ca_compromise + "8401ff")},
  };
  for (const auto& [ber, der] : cases) {
    const Bytes input = from_hex(ber);
    const uint8_t* next = input.data();
    const Owned<ISSUING_DIST_POINT> read{d2i_ISSUING_DIST_POINT(nullptr, &next, std::ssize(input))};
    ASSERT_TRUE(read) << ber;
    // The reader must step over the whole input, including the 0000 that closes an outer SEQUENCE
    // of indefinite length.
    EXPECT_EQ(next, input.data() + input.size());
    EXPECT_EQ(encoded(i2d_ISSUING_DIST_POINT, read.get()), der) << ber;
  }
}

TEST(IssuingDistributionPoint, RefusesMalformedValues) {
  // The number is the expected reason. In this table 8 goes with a member that does not fit at its
  // place in the SEQUENCE, and 4 with a member whose own content is refused.
  const std::pair<std::string, int> cases[] = {
      {"3100", 7},                             // no SEQUENCE
      {"30058401ff", 5},                       // cut short
      {sequence("820100810100"), 8},           // out of order
      {sequence("8001ff"), 8},                 // the name, not constructed
      {sequence("a0038401ff"), 4},             // no name inside [0]
      {sequence("a080" + tlv("a0", uri)), 9},  // no end-of-contents
      {sequence("8102ffff"), 4},               // a BOOLEAN of two octets
      {sequence("a1038101ff"), 4},             // a constructed BOOLEAN
      {sequence("83020801"), 4},               // reasons whose unused bits exceed 7
      {sequence("8401ff8601ff"), 8},           // a member RFC 5280 does not know
      {sequence(full_name + full_name), 8},    // two names
  };
  for (const auto& [der, reason] : cases) {
    EXPECT_FALSE(decoded(d2i_ISSUING_DIST_POINT, der)) << der;
    // Taking the errors empties the queue, so they are kept in a variable; the size is asserted
    // first because front() needs an element.
    const Errors errors = take_errors();
    ASSERT_EQ(errors.size(), 1U) << der;
    EXPECT_EQ(errors.front(), (std::array{13, 276, reason})) << der;
  }
}

TEST(IssuingDistributionPoint, ReadsIntoTheCallersValueOnlyWhenItSucceeds) {
  Owned<ISSUING_DIST_POINT> kept = with_flags(IdpFlag::only_user_certs);
  ISSUING_DIST_POINT* slot = kept.get();
  // The member 8401 announces one octet that is not there, so the read fails after the SEQUENCE
  // has been opened.
  EXPECT_FALSE(decodes(d2i_ISSUING_DIST_POINT, &slot, sequence("8401")));
  EXPECT_EQ(kept->onlyContainsUserCerts, 0xFF);
  take_errors();

  ASSERT_TRUE(decodes(d2i_ISSUING_DIST_POINT, &slot, sequence(full_name + "8401ff")));
  // The object is filled in place. Were it replaced, kept would own a pointer that the reader had
  // given up. The user flag, missing from the new input, must fall back to 0.
  EXPECT_EQ(slot, kept.get());
  EXPECT_EQ(kept->onlyContainsUserCerts, 0);
  EXPECT_EQ(kept->indirectCRL, 0xFF);
  EXPECT_EQ(encoded(i2d_ISSUING_DIST_POINT, kept.get()), sequence(full_name + "8401ff"));
}

TEST(IssuingDistributionPoint, PrintsTheNameAndEachFlagThatIsTrue) {
  const Owned<ISSUING_DIST_POINT> value =
      decoded(d2i_ISSUING_DIST_POINT, sequence(full_name + "8101ff" + key_and_ca_compromise + "8401ff"));
  ASSERT_TRUE(value);
  EXPECT_EQ(printed_by(i2r_issuing_dist_point, value.get(), 2), "  Distribution Point:\n"
                                                                "    Full Name:\n"
                                                                "      URI: http://example.com/crl\n"
                                                                "  onlyContainsUserCerts\n"
                                                                "  onlySomeReasons:\n"
                                                                "    Key Compromise, CA Compromise\n"
                                                                "  indirectCRL\n");
  EXPECT_EQ(printed_by(i2r_issuing_dist_point,
                       with_flags(IdpFlag::only_ca_certs | IdpFlag::only_attribute_certs).get(), 0),
            "onlyContainsCACerts\n"
            "onlyContainsAttributeCerts\n");
}

}  // namespace
}  // namespace tarnwell
