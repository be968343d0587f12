#include <gtest/gtest.h>

#include "frame/error/state.h"
#include "frame/start/start.h"

namespace {

/// Gives each test a freshly started library, also when one process runs them all.
class StartedLibrary : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    tarnwell::CADB_init();
    tarnwell::CADB_clear_error();
  }
  void OnTestEnd(const testing::TestInfo&) override { tarnwell::CADB_close(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new StartedLibrary);
  return RUN_ALL_TESTS();
}
