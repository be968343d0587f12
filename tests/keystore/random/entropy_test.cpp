/*
 * Measures how many timed events the entropy estimate demands, then runs the key-press gathering
 * that relies on it. The first part replaces the cycle counter with a chosen series, which makes
 * the counts exact. The second lets a scripted user answer the prompts and notes the number shown
 * at each one.
 */
#include "keystore/random/entropy.h"

#include <gtest/gtest.h>

#include <cctype>

#include "support/errors.h"
#include "support/gathering.h"

namespace tarnwell {
namespace {

using Samples = uint64_t (*)(uint64_t index);

/// 0 when 400 events are not enough.
int events_needed(Samples samples) {
  // Static, because the lambda captures nothing and could not read an ordinary local.
  static uint64_t next;
  set_cycle_counter([] { return next; });
  EntropyRecord record;
  for (int events = 1; events <= 400; ++events) {
    next = samples(events - 1);
    if (RAND_entropy_update(&record)) break;
  }
  set_cycle_counter(nullptr);
  return RAND_entropy_enough(&record) ? record.samples : 0;
}

// The numbers come from a separate calculation of the formula over the stored samples.
TEST(EntropyEstimate, WantsMoreEventsTheMoreBiasedTheCounterIs) {
  EXPECT_EQ(events_needed([](uint64_t i) { return i % 2 * 0x7FF; }), 33);
  // 0x7F8 has its three lowest bits always zero and costs no extra events, while 0xFF0 has four
  // and never passes within 400.
  EXPECT_EQ(events_needed([](uint64_t i) { return i % 2 * 0x7F8; }), 33) << "three bits stuck";
  EXPECT_EQ(events_needed([](uint64_t i) { return i % 2 * 0xFF0; }), 0) << "four bits stuck";
  EXPECT_EQ(events_needed([](uint64_t i) { return uint64_t{i % 4 == 0} * 0x7FF; }), 45);
  EXPECT_EQ(events_needed([](uint64_t i) { return i; }), 138);
}

/// Answers as the script says, '+' rightly, '-' wrongly and '!' by cancelling, and rightly ever after.
struct User {
  int gather() {
    const QuickGathering quick;
    return RAND_entropy_gathering(&record, 45, press, this, RAND_entropy_update);
  }

  static int press(int character, int number, int total, void* self) {
    User& user = *static_cast<User*>(self);
    EXPECT_TRUE(std::isalnum(character));
    // The same character may not be asked for twice running, not even after a wrong answer.
    EXPECT_NE(std::exchange(user.previous, character), character);
    EXPECT_EQ(total, 16);
    const char answer = user.numbers.size() < user.script.size() ? user.script[user.numbers.size()] : '+';
    user.numbers.push_back(number);
    if (answer == '!') return 0;
    // A space is never asked for, as requests are letters or digits, so it always counts as wrong.
    return answer == '+' ? character : ' ';
  }

  std::string_view script{};
  std::vector<int> numbers{};
  int previous = 0;
  EntropyRecord record{};
};

TEST(KeyPresses, AreAskedForUntilTheEstimatePasses) {
  User user;
  EXPECT_EQ(user.gather(), 1);
  EXPECT_EQ(RAND_entropy_enough(&user.record), 1);
  // 33 is the count that the strongest series above needed.
  EXPECT_GE(user.numbers.size(), 33U);
  EXPECT_EQ(user.numbers.back(), std::ssize(user.numbers));
}

TEST(KeyPresses, CountOnlyWhenRightAndCanBeCancelled) {
  User user{.script = "--++-!"};
  EXPECT_EQ(user.gather(), 0);
  // The number moves from 1 to 2 although the first answer is wrong. After that only right answers
  // advance it: the two of them lead from 2 to 4, where the wrong answer and the cancelling both
  // fall.
  EXPECT_EQ(user.numbers, (std::vector{1, 2, 2, 3, 4, 4}));
  EXPECT_EQ(user.record.samples, 2U);
  EXPECT_EQ(last_error(), 22);
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
