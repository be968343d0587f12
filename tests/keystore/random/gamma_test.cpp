/*
 * Exercises the gamma generator from seeding to output, and the `PRF` function beside it. The
 * program supplies its own `getrandom`, so that a test can make the kernel refuse. A generator
 * that is not seeded shows itself by `draw` returning nothing.
 */
#include "keystore/random/gamma.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <set>

#include "frame/random/fips140.h"
#include "keystore/random/draw.h"
#include "support/errors.h"
#include "support/gathering.h"

namespace {

thread_local bool kernel_refuses = false;

}  // namespace

// Takes the place of the C library's in this program.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned flags) {
  // Goes straight to the system call, since calling `getrandom` by name would come back here
  // without end.
  if (!kernel_refuses) return syscall(SYS_getrandom, buffer, length, flags);
  errno = ENOSYS;
  return -1;
}

namespace tarnwell {
namespace {

class GammaGenerator : public testing::Test {
 protected:
  void SetUp() override { RAND_set_rand_method(RAND_gamma()); }

  /// Returns what the seeding leaves in the place of the seed.
  static Bytes seed_with(Bytes seed) {
    EXPECT_EQ(RAND_seed(seed.data(), seed.size()), 1);
    return seed;
  }

  const Bytes seed = Bytes(32, 7);
};

TEST_F(GammaGenerator, IsSeededOnceAndNeverAlike) {
  // Starts with the seed itself, so the first insertion also proves that seeding overwrote the
  // caller's buffer.
  std::set<Bytes> outputs{seed};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(draw(1), Bytes{});
    EXPECT_TRUE(outputs.insert(seed_with(seed)).second);
    // A second seeding reports success but leaves the buffer as it was.
    EXPECT_EQ(seed_with(seed), seed);
    EXPECT_TRUE(outputs.insert(draw(32)).second);
    RAND_cleanup();
    RAND_set_rand_method(RAND_gamma());
  }
}

TEST_F(GammaGenerator, RepeatsNothingAcrossRequestsAndBlocks) {
  Bytes stream = seed_with(seed);
  // Counted with the 32 bytes from seeding, the stream stands at 4095 before the request for 2 and
  // at 4097 after it. The next request ends exactly at 8192.
  for (const int count : {1, 4062, 2, 4095, 20'000, 8}) {
    std::ranges::copy(draw(count), std::back_inserter(stream));
  }
  ASSERT_EQ(stream.size(), 28'200U);

  std::set<uint64_t> words;
  // Looks at the eight bytes from every offset, not just aligned ones, so a repeat is found
  // wherever it begins.
  for (size_t i = 0; i + 8 <= stream.size(); ++i) {
    ASSERT_TRUE(words.insert(load_le<uint64_t>(&stream[i])).second);
  }

  RAND_set_stat_tests(1);
  EXPECT_EQ(draw(5 * fips140_block_size).size(), 5 * fips140_block_size);
}

TEST_F(GammaGenerator, StaysUnseededWithoutASeedOrTheKernelsShare) {
  EXPECT_EQ(RAND_seed(nullptr, 32), 0);
  Bytes bytes = seed;
  kernel_refuses = true;
  EXPECT_EQ(RAND_seed(bytes.data(), 32), 0);
  kernel_refuses = false;
  EXPECT_EQ(take_errors(), (Errors{{74, 110, 69}, {74, 110, 69}}));
  // The caller's seed must survive a failed seeding unchanged.
  EXPECT_EQ(bytes, seed);
  EXPECT_EQ(draw(1), Bytes{});
}

TEST_F(GammaGenerator, BelievesTheEstimateAndNotTheRoutine) {
  RAND_set_entropy_gathering_cb(
      [](EntropyRecord* record, int hint, KeyPressCallback, void*, EntropyUpdate update) {
        EXPECT_EQ(hint, 45);
        // One event is far too few for the estimate, so the 1 returned next must not be believed.
        update(record);
        return 1;
      });
  EXPECT_EQ(RAND_init(nullptr, nullptr), 0);
  RAND_set_entropy_gathering_cb(nullptr);
  EXPECT_EQ(take_errors(), (Errors{{74, 111, 12}, {74, 111, 69}}));
  EXPECT_EQ(draw(1), Bytes{});
}

TEST(Prf, FillsExactlyItsOutputWithPiecesThatDiffer) {
  // A counter that stands still leaves the pieces nothing from the clock to differ by.
  set_cycle_counter([] { return uint64_t{0}; });
  Bytes out(80);
  EXPECT_EQ(PRF("data", 4, out.data(), 72), 1);
  set_cycle_counter(nullptr);
  // 72 bytes are two pieces of 32 and one of 8, starting at 0, 32 and 64. The added zero makes
  // four distinct values only if no piece was left unfilled.
  EXPECT_EQ(std::set({load_le<uint64_t>(&out[0]), load_le<uint64_t>(&out[32]), load_le<uint64_t>(&out[64]),
                      uint64_t{0}})
                .size(),
            4U);
  EXPECT_EQ(load_le<uint64_t>(&out[72]), 0U);

  EXPECT_EQ(PRF(nullptr, 0, nullptr, 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{74, 109, 69}}));
}

}  // namespace
}  // namespace tarnwell
