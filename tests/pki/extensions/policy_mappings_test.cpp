#include "pki/extensions/policy_mappings.h"

#include <gtest/gtest.h>

#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {

namespace {

Owned<POLICY_MAPPINGS> mappings_of(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Owned<POLICY_MAPPINGS> mappings{POLICY_MAPPINGS_new()};
  for (const auto& [issuer, subject] : pairs)
    EXPECT_EQ(POLICY_MAPPINGS_add(mappings.get(), issuer, subject), 1);
  return mappings;
}

TEST(PolicyMappings, EqualWhatOpensslBuildsFromTheSameInputs) {
  const Owned<POLICY_MAPPINGS> mappings =
      mappings_of({{"1.2.3.4", "1.2.3.5"}, {"anyPolicy", "1.2.643.100.113.1"}});
  const Bytes peer = certificate_extension_by_openssl(
      "2.5.29.33", "policyMappings = 1.2.3.4:1.2.3.5, 2.5.29.32.0:1.2.643.100.113.1");
  EXPECT_EQ(encoded(i2d_POLICY_MAPPINGS, mappings.get()), to_hex(peer));

  POLICY_MAPPINGS* read = nullptr;
  ASSERT_TRUE(decodes(d2i_POLICY_MAPPINGS, &read, to_hex(peer)));
  const Owned<POLICY_MAPPINGS> owned{read};
  EXPECT_EQ(encoded(i2d_POLICY_MAPPINGS, read), to_hex(peer));
}

TEST(PolicyMappings, RefuseMappingsThatAreNotTwoIdentifiers) {
  const std::string one = sequence("06032a0304");
  const std::string cases[] = {
      sequence(sequence("06032a030406032a0305") + "00"),  // trailing byte inside the list
      sequence(one),                                      // one identifier
      sequence(sequence("06032a030406032a03050500")),     // a third member
      sequence(sequence("06032a03040403616263")),         // no identifier
  };
  for (const std::string& der : cases) {
    POLICY_MAPPINGS* read = nullptr;
    EXPECT_FALSE(decodes(d2i_POLICY_MAPPINGS, &read, der)) << der;
    EXPECT_EQ(read, nullptr);
  }
  take_errors();
}

TEST(PolicyMappings, AddReportsAnUnknownPolicy) {
  const Owned<POLICY_MAPPINGS> mappings{POLICY_MAPPINGS_new()};
  EXPECT_EQ(POLICY_MAPPINGS_add(mappings.get(), "1.2.3.4", "not a policy"), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 127, 101}, {34, 110, 121}}));
  EXPECT_EQ(POLICY_MAPPINGS_add(mappings.get(), nullptr, "1.2.3.4"), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}}));
  EXPECT_EQ(sk_POLICY_MAPPING_num(mappings.get()), 0);
}

TEST(PolicyMappings, PrintEachMappingUnderItsNumberWhenThereAreSeveral) {
  EXPECT_EQ(printed_by(i2r_polmaps, mappings_of({{"1.2.3.4", "anyPolicy"}}).get(), 2),
            "  Issuer Domain Policy:  1.2.3.4\n"
            "  Subject Domain Policy: Any Policy\n");
  EXPECT_EQ(printed_by(i2r_polmaps, mappings_of({{"1.2.3.4", "1.2.3.5"}, {"1.2.3.6", "1.2.3.7"}}).get(), 0),
            "[1]\n"
            "Issuer Domain Policy:  1.2.3.4\n"
            "Subject Domain Policy: 1.2.3.5\n"
            "[2]\n"
            "Issuer Domain Policy:  1.2.3.6\n"
            "Subject Domain Policy: 1.2.3.7\n");
}

}  // namespace
}  // namespace tarnwell
