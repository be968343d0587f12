#include <gtest/gtest.h>

#include "gost/selftest/suites.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

TEST(SelfTests, Pass) {
  EXPECT_EQ(TARNLIB_test_all(), 1);
  EXPECT_EQ(TARNLIB_check_environment(), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
