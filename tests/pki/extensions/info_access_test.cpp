/*
 * Builds access lists with the add functions, compares their DER with the extension values openssl
 * makes from equivalent configuration lines, then reads that DER back and writes it again.
 * Printing is checked for a built list and for one decoded from hand-written bytes. The remaining
 * tests feed refused input and compare the exact errors left in the queue, which take_errors
 * empties between steps.
 */
#include "pki/extensions/info_access.h"

#include <gtest/gtest.h>

#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {

TARNWELL_OWNED(INFO_ACCESS, INFO_ACCESS_free);

namespace {

using enum GeneralNameKind;

TEST(InformationAccess, EqualsWhatOpensslBuildsFromTheSameInputs) {
  const Owned<INFO_ACCESS> authority{AUTHORITY_INFO_ACCESS_new()};
  EXPECT_EQ(AUTHORITY_INFO_ACCESS_add(authority.get(), "OCSP", uri, "http://ocsp.example/"), 1);
  EXPECT_EQ(AUTHORITY_INFO_ACCESS_add(authority.get(), "caIssuers", uri, "http://ca.example/ca.crt"), 1);
  // The dotted OID is that of caIssuers, so a short name and its digits must resolve to the same
  // method; the printout below shows this entry as CA Issuers as well.
  EXPECT_EQ(AUTHORITY_INFO_ACCESS_add(authority.get(), "1.3.6.1.5.5.7.48.2", dns_name, "ca.example"), 1);
  const Owned<INFO_ACCESS> subject{SUBJECT_INFO_ACCESS_new()};
  EXPECT_EQ(SUBJECT_INFO_ACCESS_add(subject.get(), "caRepository", uri, "http://repository.example/"), 1);

  const struct {
    const INFO_ACCESS* ours;
    const char* oid;
    const char* line;
  } cases[] = {
      {authority.get(), "1.3.6.1.5.5.7.1.1",
       "authorityInfoAccess = OCSP;URI:http://ocsp.example/, caIssuers;URI:http://ca.example/ca.crt, "
       "1.3.6.1.5.5.7.48.2;DNS:ca.example"},
      {subject.get(), "1.3.6.1.5.5.7.1.11",
       "subjectInfoAccess = caRepository;URI:http://repository.example/"},
  };
  for (const auto& [ours, oid, line] : cases) {
    const std::string der = encoded(i2d_INFO_ACCESS, ours);
    EXPECT_EQ(der, to_hex(certificate_extension_by_openssl(oid, line)));
    const Owned<INFO_ACCESS> read = decoded(d2i_INFO_ACCESS, der);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(encoded(i2d_INFO_ACCESS, read.get()), der);
  }

  // The indent of 4 applies to each line, and the location goes two columns deeper, to 6.
  EXPECT_EQ(printed_by(i2r_info_access, authority.get(), 4), "    Access Method: OCSP\n"
                                                             "    Access Location:\n"
                                                             "      URI: http://ocsp.example/\n"
                                                             "    Access Method: CA Issuers\n"
                                                             "    Access Location:\n"
                                                             "      URI: http://ca.example/ca.crt\n"
                                                             "    Access Method: CA Issuers\n"
                                                             "    Access Location:\n"
                                                             "      DNS: ca.example\n");
  const Owned<INFO_ACCESS> unregistered =
      decoded(d2i_INFO_ACCESS, sequence(sequence("06032a0304" + tlv("86", ascii("http://x/")))));
  ASSERT_NE(unregistered, nullptr);
  EXPECT_EQ(printed_by(i2r_info_access, unregistered.get(), 0),
            "Access Method: 1.2.3.4\nAccess Location:\n  URI: http://x/\n");
}

TEST(InformationAccess, AddLeavesTheListAsItWasWhenItFails) {
  const Owned<INFO_ACCESS> list{INFO_ACCESS_new()};
  const struct {
    const char* method;
    GeneralNameKind kind;
    const char* location;
    Errors errors;
  } cases[] = {
      {"noSuchMethod", uri, "http://x/", {{34, 110, 121}, {34, 110, 121}}},
      {nullptr, uri, "http://x/", {{34, 110, 121}, {34, 110, 121}}},
      {"OCSP", ip_address, "10.0.0.300", {{34, 127, 100}, {34, 110, 121}, {34, 110, 121}}},
      {"OCSP", uri, nullptr, {{34, 110, 121}}},
  };
  for (const auto& [method, kind, location, errors] : cases) {
    EXPECT_EQ(INFO_ACCESS_add(list.get(), method, kind, location), 0);
    EXPECT_EQ(take_errors(), errors);
    // The rows share one list, so an entry left behind by a failed add would also show in the rows
    // after it. The last two rows matter most: their method is valid and the failure comes from
    // the location.
    EXPECT_EQ(sk_ACCESS_DESCRIPTION_num(list.get()), 0);
  }
  EXPECT_EQ(INFO_ACCESS_add(nullptr, "OCSP", uri, "http://x/"), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}}));
}

TEST(InformationAccess, RefusesADescriptionWithoutBothMembers) {
  const std::string location = tlv("86", ascii("http://x/"));
  // A missing member fails the description's check, a member too many its length.
  const std::pair<std::string, int> refused[] = {
      {sequence(sequence("06032a0304")), 4},
      {sequence(sequence(location)), 4},
      {sequence(sequence("06032a0304" + location + location)), 8},
  };
  for (const auto& [der, reason] : refused) {
    EXPECT_EQ(decoded(d2i_INFO_ACCESS, der), nullptr) << der;
    EXPECT_EQ(take_errors(), (Errors{{13, 254, reason}})) << der;
  }
  // A new description lacks its members, and writing it yields 0 instead of a length.
  const Owned<ACCESS_DESCRIPTION> empty{ACCESS_DESCRIPTION_new()};
  EXPECT_EQ(i2d_ACCESS_DESCRIPTION(empty.get(), nullptr), 0);
}

}  // namespace
}  // namespace tarnwell
