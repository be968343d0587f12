/*
 * Runs three sources behind the common RAND interface: the congruential generator, the device
 * reader and the card. Each test selects its method first, and `RAND_cleanup` makes a method
 * forget its seed or device. A failed request shows as an empty result from `draw`.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <numeric>
#include <thread>

#include "keystore/random/congruential.h"
#include "keystore/random/device.h"
#include "keystore/random/draw.h"
#include "keystore/random/sable.h"
#include "support/card/loaded_card.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

TEST(CongruentialGenerator, GivesItsFixedSequences) {
  RAND_set_rand_method(RAND_crand());
  uint8_t seed[] = {0x41, 0xFF};
  ASSERT_EQ(RAND_seed(seed, 2), 1);
  EXPECT_EQ(to_hex(draw(4)), "ed98de52");

  RAND_cleanup();
  RAND_set_rand_method(RAND_crand());
  // Without a seed this generator still delivers, and always the same bytes.
  EXPECT_EQ(to_hex(draw(6)), "005a82e64288");
}

TEST(DeviceReader, ReadsWholeRequestsFromAFifoOnly) {
  const ScratchDirectory directory;
  std::string missing = directory / "missing";
  std::string file = directory.write("file", "abcd");
  std::string fifo = directory / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  RAND_set_rand_method(RAND_dev_rand());
  EXPECT_EQ(RAND_seed(missing.data(), missing.size()), 0);
  // A regular file is accepted as the device, and only the later request for bytes fails.
  EXPECT_EQ(RAND_seed(file.data(), file.size()), 1);
  EXPECT_EQ(RAND_seed(fifo.data(), fifo.size()), 0) << "a device is already set";
  EXPECT_EQ(draw(4), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 101}, {69, 101, 69}}));

  RAND_cleanup();
  RAND_set_rand_method(RAND_dev_rand());
  // Cut to 4096 characters, the path would name the root directory.
  std::string too_long = std::string(4096, '/') + fifo;
  // Neither refused path may count as a device already set, or the seeding after the loop would
  // fail.
  for (const int length : {static_cast<int>(too_long.size()), 0})
    EXPECT_EQ(RAND_seed(too_long.data(), length), 0);
  ASSERT_EQ(RAND_seed(fifo.data(), fifo.size()), 1);
  for (const int wanted : {4, 5}) {
    // Opening a FIFO blocks until its other end is opened too, so the writer needs its own thread.
    // It supplies four bytes: a request for 4 is met, while one for 5 gets nothing instead of a
    // short answer.
    const std::jthread writer{[&] { std::ofstream{fifo} << "abcd"; }};
    EXPECT_EQ(text_of(draw(wanted)), wanted == 4 ? "abcd" : "");
  }
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 2}, {69, 101, 69}}));
}

TEST(Card, IsAbsentWithoutItsLibrary) {
  RAND_set_rand_method(RAND_sable());
  EXPECT_EQ(RAND_init(nullptr, nullptr), 0);
  EXPECT_EQ(draw(1), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{74, 119, 12}, {69, 101, 69}}));
}

class CardStandInTest : public testing::Test {
 protected:
  void SetUp() override { RAND_set_rand_method(RAND_sable()); }
  void TearDown() override { RAND_cleanup(); }
  // Runs after the last fixture is destroyed, when the card's library must have been let go.
  static void TearDownTestSuite() { EXPECT_FALSE(LoadedCard::is_loaded()); }

  // As a member it exists before `SetUp` and outlasts `TearDown`, so the cleanup still finds the
  // card.
  LoadedCard card;
};

TEST_F(CardStandInTest, DeliversEveryByteOnceTheCardIsPresent) {
  card->present = false;
  EXPECT_EQ(RAND_init(nullptr, nullptr), 0);
  card->present = true;
  ASSERT_EQ(RAND_init(nullptr, nullptr), 1);

  Bytes delivered;
  // The requests add up to 100 and the first two to 32. The bytes must run from 0 to 99, so what
  // one request leaves over has to serve the next.
  for (const int count : {5, 27, 1, 67}) std::ranges::copy(draw(count), std::back_inserter(delivered));
  Bytes expected(100);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(delivered, expected);
}

TEST_F(CardStandInTest, SixthFailedReadFailsTheRequest) {
  ASSERT_EQ(RAND_init(nullptr, nullptr), 1);
  *card = {.good_reads = 1, .failing_reads = 5};
  // Five failed reads after a good one are made up for by trying again.
  EXPECT_EQ(draw(64).size(), 64U);

  *card = {.good_reads = 1, .failing_reads = 6};
  // With a sixth failure the whole request fails, and the bytes from the good read are not handed
  // out.
  EXPECT_EQ(draw(64), Bytes{});
  EXPECT_EQ(last_error(), 6);
  EXPECT_EQ(take_errors(), (Errors{{74, 118, 12}, {69, 101, 69}}));
}

}  // namespace
}  // namespace tarnwell
