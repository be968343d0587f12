/*
 * Runs the whole suite on 1,024 scripted random bytes and expects it to pass without pushing an
 * error.
 */
#include <gtest/gtest.h>

#include "gost/selftest/suites.h"
#include "support/errors.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

TEST(SelfTests, Pass) {
  const ScriptedRandom random{TestRandom{}.bytes(1024)};
  EXPECT_EQ(TARNLIB_test_all(), 1);
  EXPECT_EQ(TARNLIB_check_environment(), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
