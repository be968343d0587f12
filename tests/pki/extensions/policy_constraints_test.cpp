#include "pki/extensions/policy_constraints.h"

#include <gtest/gtest.h>

#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

Owned<POLICY_CONSTRAINTS> constraints(int require, int inhibit) {
  Owned<POLICY_CONSTRAINTS> value{POLICY_CONSTRAINTS_new()};
  EXPECT_EQ(POLICY_CONSTRAINTS_set(value.get(), require, inhibit), 1);
  return value;
}

TEST(PolicyConstraints, EqualWhatOpensslBuildsFromTheSameInputs) {
  const std::pair<std::string, Owned<POLICY_CONSTRAINTS>> cases[] = {
      {"requireExplicitPolicy:3, inhibitPolicyMapping:0", constraints(3, 0)},
      {"inhibitPolicyMapping:300", constraints(-1, 300)},
      {"requireExplicitPolicy:0", constraints(0, -1)},
  };
  for (const auto& [options, value] : cases) {
    const Bytes peer = certificate_extension_by_openssl("2.5.29.36", "policyConstraints = " + options);
    EXPECT_EQ(encoded(i2d_POLICY_CONSTRAINTS, value.get()), to_hex(peer)) << options;
  }
}

TEST(PolicyConstraints, ReadTheMembersByTheirTags) {
  const std::string only_inhibit = sequence("810100");
  const Owned<POLICY_CONSTRAINTS> read = decoded(d2i_POLICY_CONSTRAINTS, only_inhibit);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->requireExplicitPolicy, nullptr);
  EXPECT_EQ(::ASN1_INTEGER_get(read->inhibitPolicyMapping), 0);
  EXPECT_EQ(encoded(i2d_POLICY_CONSTRAINTS, read.get()), only_inhibit);

  const std::pair<std::string, int> bad[] = {
      {sequence("810100800101"), 8},  // out of order
      {sequence("820101"), 4},        // a member RFC 5280 does not know
      {sequence("020101"), 4},        // untagged
  };
  for (const auto& [malformed, reason] : bad) {
    EXPECT_FALSE(decoded(d2i_POLICY_CONSTRAINTS, malformed)) << malformed;
    EXPECT_EQ(take_errors(), (Errors{{13, 248, reason}})) << malformed;
  }
}

TEST(PolicyConstraints, SetLeavesAMemberWhoseCountIsNegative) {
  const Owned<POLICY_CONSTRAINTS> value = constraints(5, 6);
  EXPECT_EQ(POLICY_CONSTRAINTS_set(value.get(), -1, 0), 1);
  EXPECT_EQ(::ASN1_INTEGER_get(value->requireExplicitPolicy), 5);
  EXPECT_EQ(::ASN1_INTEGER_get(value->inhibitPolicyMapping), 0);

  EXPECT_EQ(POLICY_CONSTRAINTS_set(value.get(), -1, -2), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 12}, {34, 110, 121}}));
  EXPECT_EQ(POLICY_CONSTRAINTS_set(nullptr, 1, 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}}));
}

TEST(PolicyConstraints, PrintEachMemberPresentInDecimal) {
  EXPECT_EQ(printed_by(i2r_POLICY_CONSTRAINTS, constraints(-1, 0).get(), 4),
            "    Inhibit Policy Mapping:  0\n");
  // Beyond 32 bits, where "%lu" would differ between the builds.
  const Owned<POLICY_CONSTRAINTS> large = decoded(d2i_POLICY_CONSTRAINTS, sequence("8005010000000a810107"));
  ASSERT_TRUE(large);
  EXPECT_EQ(printed_by(i2r_POLICY_CONSTRAINTS, large.get(), 0), "Require Explicit Policy: 4294967306\n"
                                                                "Inhibit Policy Mapping:  7\n");
}

}  // namespace
}  // namespace tarnwell
