#include "frame/random/rand_lib.h"

#include <gtest/gtest.h>

#include <random>

#include "frame/random/fips140.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

/// The same on every call, and one that passes the tests.
Fips140Block good_block() {
  std::mt19937 engine;
  Fips140Block block;
  for (uint8_t& byte : block) byte = engine();
  return block;
}

/// A generator that gives some blocks of zeros, then good ones.
struct {
  int bad_blocks = 0;
  int requests = 0;
  int cleanups = 0;
  bool cleanup_succeeds = true;
} script;

constexpr RAND_METHOD scripted{
    .bytes =
        [](uint8_t* output, int length) {
          const Fips140Block block = script.requests++ < script.bad_blocks ? Fips140Block{} : good_block();
          length = std::min<int>(length, block.size());
          std::copy_n(block.begin(), length, output);
          return length;
        },
    .cleanup = []() -> int { return ++script.cleanups, script.cleanup_succeeds; },
};

class RandFramework : public testing::Test {
 protected:
  void SetUp() override { script = {}; }
  std::array<uint8_t, 3000> output{};
};

TEST_F(RandFramework, HasNoDefaultGenerator) {
  EXPECT_EQ(RAND_bytes(output.data(), 1), 0);
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(RAND_seed(output.data(), 1) + RAND_init(nullptr, nullptr) + RAND_read_file(nullptr, nullptr) +
                RAND_store_file(nullptr) + RAND_info(nullptr) + RAND_cleanup(),
            0);
  EXPECT_EQ(
      take_errors(),
      (Errors{
          {69, 101, 100}, {69, 102, 100}, {69, 103, 100}, {69, 104, 100}, {69, 105, 100}, {69, 106, 100}}));

  EXPECT_EQ(BUFFER_rand_bytes(8), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 100}, {7, 104, 12}, {7, 104, 66}}));
}

TEST_F(RandFramework, CleansUpTheGeneratorThatItReplaces) {
  RAND_set_rand_method(&scripted);
  RAND_set_rand_method(&scripted);
  EXPECT_EQ(script.cleanups, 0);
  EXPECT_EQ(RAND_seed(output.data(), 1), 1);
  EXPECT_EQ(RAND_init(nullptr, nullptr), 0);

  script.cleanup_succeeds = false;
  EXPECT_EQ(RAND_cleanup(), 0);
  EXPECT_EQ(RAND_get_rand_method(), &scripted);

  static constexpr RAND_METHOD refused{.bytes = scripted.bytes, .flags = RandFlag::refused};
  RAND_set_rand_method(&refused);
  EXPECT_EQ(script.cleanups, 2);
  EXPECT_EQ(RAND_bytes(output.data(), 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 102}}));
}

TEST_F(RandFramework, ReportsAShortDelivery) {
  RAND_set_rand_method(&scripted);
  EXPECT_EQ(
      Owned<BUFFER> { BUFFER_rand_bytes(2500) } -> data[2499], good_block()[2499]);
  EXPECT_EQ(BUFFER_rand(2501), nullptr);
  EXPECT_EQ(RAND_bytes(output.data(), 3000), 2500);
  EXPECT_EQ(last_error(), 6);
}

TEST_F(RandFramework, HandsOutOnlyBlocksThatPassTheTests) {
  RAND_set_rand_method(&scripted);
  RAND_set_stat_tests(1);
  script.bad_blocks = 9;
  Fips140Block delivered;
  for (uint8_t& byte : delivered) ASSERT_EQ(RAND_bytes(&byte, 1), 1);
  EXPECT_EQ(delivered, good_block());
  EXPECT_EQ(script.requests, 10);

  ASSERT_EQ(RAND_bytes(output.data(), 2400), 2400);
  script = {.bad_blocks = 10};
  EXPECT_EQ(RAND_bytes(output.data(), 200), 100);
  EXPECT_EQ(last_error(), 6);
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 69}}));
}

TEST(StatisticalTests, ALongRunIsCountedAcrossBytesFromTheLowBit) {
  const struct {
    std::array<uint8_t, 5> bytes;
    int passes_140_2, passes_140_1;
  } cases[] = {
      {{0x80, 0xFF, 0xFF, 0xFF, 0x00}, 1, 1},  // 25 ones
      {{0x80, 0xFF, 0xFF, 0xFF, 0x01}, 0, 1},  // 26
      {{0xF8, 0xFF, 0xFF, 0xFF, 0x0F}, 0, 1},  // 33
      {{0xF8, 0xFF, 0xFF, 0xFF, 0x1F}, 0, 0},  // 34
  };
  for (const auto& [bytes, passes_140_2, passes_140_1] : cases) {
    Fips140Block block = good_block();
    std::ranges::copy(bytes, block.begin() + 1000);
    EXPECT_EQ(FIPS140_2_rand_test(block, 0), passes_140_2);
    EXPECT_EQ(FIPS140_1_rand_test(block, 0), passes_140_1);
  }
}

TEST(StatisticalTests, NameTheTestsThatARegularBlockFails) {
  const struct {
    uint8_t byte;
    std::string_view start;
  } cases[] = {
      {0x55, "test 1, X=10000\ntest 1 done\ntest 2 failed, X=75000.00\ntest 2 done\n"
             "test 3 failed, bit=0 run=1 num=10000\n"},
      {0x01, "test 1 failed, X=2500\ntest 1 done\ntest 2 failed, X=35000.00\n"},
  };
  for (const auto& [byte, start] : cases) {
    Fips140Block block;
    block.fill(byte);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FIPS140_2_rand_test(block, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, start.size()), start);
  }
}

}  // namespace
}  // namespace tarnwell
