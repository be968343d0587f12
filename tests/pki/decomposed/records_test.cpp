/*
 * Checks the records by themselves, without a certificate: the values a new record starts with,
 * what the parse functions give for null, empty and unset sources, and the class read from a
 * policy's dotted OID.
 */
#include <gtest/gtest.h>

#include "pki/decomposed/extension.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

// The number -1 stands for "not given" in these records, because 0 is a valid path length, skip
// count or maximum. A subtree's minimum starts at 0 instead.
TEST(DecomposedRecords, StartWithTheirInitialValues) {
  const Owned<CADB_BASIC_CONSTRAINTS> constraints{CADB_BASIC_CONSTRAINTS_new()};
  EXPECT_EQ(constraints->pathLen, -1);
  const Owned<CADB_POLICY_CONSTRAINTS> policy{CADB_POLICY_CONSTRAINTS_new()};
  EXPECT_EQ(policy->requireExplicitPolicy, -1);
  EXPECT_EQ(policy->inhibitPolicyMapping, -1);
  const Owned<CADB_GENERAL_SUBTREE> subtree{CADB_GENERAL_SUBTREE_new()};
  EXPECT_EQ(subtree->minimum, 0);
  EXPECT_EQ(subtree->maximum, -1);
  const Owned<CADB_DIST_POINT_NAME> name{CADB_DIST_POINT_NAME_new()};
  EXPECT_EQ(name->type, DistPointNameType::none);

  // Takes a number and not a source record: 0 gives no record, 1 gives one with its type_id still
  // null.
  EXPECT_EQ(CADB_OTHER_NAME_parse(0), nullptr);
  const Owned<CADB_OTHER_NAME> other{CADB_OTHER_NAME_parse(1)};
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->type_id, nullptr);

  // Null sources give null records without an entry; a list without items an empty list.
  take_errors();
  EXPECT_EQ(CADB_GENERAL_NAME_parse(nullptr), nullptr);
  EXPECT_EQ(CADB_GENERAL_NAMES_parse(nullptr), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
  const Owned<GENERAL_NAMES> no_names{::GENERAL_NAMES_new()};
  const Owned<Stack<CADB_GENERAL_NAME>> names{CADB_GENERAL_NAMES_parse(no_names.get())};
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(sk_CADB_GENERAL_NAME_num(names.get()), 0);
}

TEST(DecomposedRecords, RefuseADistributionPointNameOfNeitherForm) {
  // A new CHOICE has neither alternative selected, which is the state the parser must refuse.
  DIST_POINT_NAME* name = ::DIST_POINT_NAME_new();
  take_errors();
  EXPECT_EQ(CADB_DIST_POINT_NAME_parse(name), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 308, 12}}));
  ::DIST_POINT_NAME_free(name);
}

// The class is the arc after 1.2.643.100.113, so "….3" gives 3. An arc of 7, a further arc or no
// arc at all gives 0, as does null.
TEST(DecomposedRecords, TellTheClassOfARussianSigningToolPolicy) {
  const std::pair<const char*, int> cases[] = {
      {"1.2.643.100.113.1", 1},
      {"1.2.643.100.113.3", 3},
      {"1.2.643.100.113.6", 6},
      {"1.2.643.100.113.3.1", 0},
      {"1.2.643.100.113.7", 0},
      {"1.2.643.100.113", 0},
      {"", 0},
  };
  for (const auto& [dotted, policy_class] : cases) {
    EXPECT_EQ(CADB_CERTIFICATE_POLICIES_oid2class(dotted), policy_class) << dotted;
  }
  EXPECT_EQ(CADB_CERTIFICATE_POLICIES_oid2class(nullptr), 0);
}

}  // namespace
}  // namespace tarnwell
