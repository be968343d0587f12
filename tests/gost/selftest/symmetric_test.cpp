/*
 * Exercises the memory test, the once-a-second conditional tests and the self-tests of the cipher
 * and the hash. Most cases stop the clock, damage a table through a guard that restores it at the
 * end of its scope, and compare the exact errors. Two kinds of check must be told apart: direct
 * integrity checks read the tables at each call, while the checks behind an init keep their
 * verdict until the clock's second changes.
 */
#include "gost/selftest/symmetric.h"

#include <gtest/gtest.h>

#include <latch>
#include <list>
#include <thread>

#include "frame/error/codes/goste.h"
#include "frame/start/start.h"
#include "gost/hash/gosth.h"
#include "gost/selftest/conditional_test.h"
#include "gost/selftest/ram.h"
#include "gost/selftest/suites.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

TEST(RamTest, ZeroesExactlyItsBytes) {
  // Nine offsets cover every alignment within an 8-byte word. The furthest byte touched is at 8 +
  // 28 = 36, inside the 40. For lengths -1 and 0 std::fill_n writes nothing, so the memory must
  // stay as it was.
  for (int offset = 0; offset < 9; ++offset) {
    for (int length = -1; length < 30; ++length) {
      Bytes memory(40, 0xEE);
      Bytes expected = memory;
      std::fill_n(&expected[offset], length, 0);
      EXPECT_EQ(TARNLIB_check_ram(&memory[offset], length), 1);
      EXPECT_EQ(memory, expected);
    }
  }
}

int runs = 0;
bool verdict = true;
// The test calls its own check while it runs, as a self-test does when it uses the guarded
// operation. That inner call must return true at once, neither running the test again nor waiting
// for itself.
ConditionalTest counted{{Lib::goste, GosteFunction::GOSTE_mac_check}, [] {
                          ++runs;
                          return counted.check() && verdict;
                        }};

TEST(ConditionalTests, RunOnceInEachSecondAndKeepTheirVerdict) {
  const StoppedClock clock;
  runs = 0;
  int expected_runs = 0;
  // The clock goes to +1 and then back to -9. The last step shows that a changed second, not a
  // later one, makes the test due.
  for (const auto& [seconds, passes] : {std::pair{0, true}, {1, false}, {-10, true}}) {
    clock.advance(seconds);
    verdict = passes;
    EXPECT_EQ(counted.check(), passes);
    // The test would now give the opposite answer, so an unchanged result proves that the stored
    // verdict was used.
    verdict = !passes;
    EXPECT_EQ(counted.check(), passes);
    EXPECT_EQ(runs, ++expected_runs);
    EXPECT_EQ(last_error(), passes ? 0 : 12);
    // Both failing calls push an entry, though the test ran just once.
    EXPECT_EQ(take_errors(), passes ? Errors{} : Errors(2, {72, 105, 11}));
  }
}

TEST(SymmetricSelfTests, PassAndPushNothing) {
  const StoppedClock clock;
  for (const auto test : {GOSTE_test, GOSTH_test, GOSTE_simple_subst_check, GOSTE_gamma_check, GOSTE_check,
                          GOSTE_mac_check, GOSTH_check}) {
    EXPECT_EQ(test(), 1);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(SymmetricSelfTests, IntegrityCheckCoversBothEndsOfEveryTableButTheTestSets) {
  const StoppedClock clock;
  ASSERT_EQ(GOSTE_check_data_integrity(), 1);
  for (const SharedSbox& shared : shared_sboxes()) {
    // The integrity check leaves this test table out. The known-answer tests cover it instead.
    if (shared.sbox == &SelTabA) continue;
    for (const size_t byte : {size_t{0}, sizeof(ExpandedSbox) - 1}) {
      const DamagedTable damage{*shared.sbox, byte};
      EXPECT_EQ(GOSTE_check_data_integrity(), 0);
      EXPECT_EQ(take_errors(), (Errors{{72, 115, 12}}));
    }
  }
  EXPECT_EQ(TARNLIB_check_data_integrity(), 1);
  // The clock has not moved since the passing call above, so a failure now shows that this check
  // stores no verdict.
  const DamagedTable damage{GOSTE_sbox};
  EXPECT_EQ(TARNLIB_check_data_integrity(), 0);
  EXPECT_EQ(take_errors(), (Errors{{72, 115, 12}, {72, 104, 12}}));
}

TEST(SymmetricSelfTests, KnownAnswersNoticeAWrongTestTable) {
  const StoppedClock clock;
  // A list builds each guard in place and never relocates it, so each change is undone once.
  std::list<DamagedTable> damage;
  for (size_t word = 0; word < 256; ++word) damage.emplace_back(SelTabA, 4 * word);
  EXPECT_FALSE(GOSTE_simple_subst_check() || GOSTE_gamma_check() || GOSTE_check() || GOSTE_mac_check() ||
               GOSTH_check());
  EXPECT_EQ(take_errors(),
            (Errors{{72, 102, 11}, {72, 103, 11}, {72, 104, 11}, {72, 105, 11}, {73, 106, 11}}));
  EXPECT_EQ(TARNLIB_test_all(), 0);
}

TEST(SymmetricSelfTests, AChangedTableWordFailsEveryInitUntilTheSecondAfterItIsRestored) {
  const StoppedClock clock;
  Bytes key(32);
  GOSTE cipher = keyed_context(GosteMode::counter, 1, key, {}, SelTabA);
  GOSTH hash;
  const auto init_cipher = [&] { return GOSTE_gamma_init(&cipher, key.data(), nullptr, nullptr); };
  const auto init_hash = [&] { return GOSTH_init(&hash, nullptr, nullptr); };
  {
    const DamagedTable damage{crypto_pro_enc_sbox_D};
    // Without the step a verdict already reached in this second could hide the damage.
    clock.advance(1);
    EXPECT_FALSE(init_cipher() || init_hash());
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors(), (Errors{{72, 115, 12}, {72, 104, 11}, {72, 115, 12}, {73, 106, 11}}));
  }
  EXPECT_FALSE(init_cipher() || init_hash());
  // Just the refusals remain, one for each init. The entries of the integrity check are gone
  // because it did not run again.
  EXPECT_EQ(take_errors(), (Errors{{72, 104, 11}, {73, 106, 11}}));
  EXPECT_EQ(TARNLIB_check_environment(), 0);
  EXPECT_EQ(ERR_check_error({Lib{78}, 140, 11}), 1);
  EXPECT_EQ(GOSTE_update(&cipher, key.data(), nullptr, 8), 0) << "the old key must not stay in use";

  clock.advance(1);
  EXPECT_TRUE(init_cipher() && init_hash() && TARNLIB_check_environment());
}

TEST(SymmetricSelfTests, TheStartReturnsTheVerdictOfTheIntegrityCheck) {
  const StoppedClock clock;
  // Closing first makes the next CADB_init a real start, and not a call on a library that is
  // already running.
  CADB_close();
  {
    const DamagedTable damage{GOSTE_sbox};
    EXPECT_EQ(CADB_init(), 0);
    CADB_close();
  }
  clock.advance(1);
  EXPECT_EQ(CADB_init(), 1);
}

TEST(SymmetricSelfTests, EightThreadsWorkWhileTheTestsComeDue) {
  const StoppedClock clock;
  const KnownAnswer answer = known_answers("gost28147.txt", "cfb")[1];
  const Bytes sbox = published_sbox(answer.text("sbox"));
  // The latch lets the eight threads start together. It is declared before the threads, so it
  // outlives them when they join.
  std::latch ready{8};
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      ready.arrive_and_wait();
      for (int round = 0; round < 20; ++round) {
        const GOSTE context =
            keyed_context(GosteMode::cryptopro_cfb, 1, answer.bytes("key"), answer.bytes("iv"), sbox);
        EXPECT_EQ(run_whole(context, answer.bytes("plaintext")), answer.bytes("ciphertext"));
        EXPECT_NE(GOSTH_digest("abc", 3, nullptr, nullptr, nullptr), nullptr);
        // Each thread moves the clock after its rounds 9 and 19, sixteen steps in all, so tests
        // come due while other threads are in the middle of their work.
        if (round % 10 == 9) clock.advance(1);
      }
    });
  }
}

}  // namespace
}  // namespace tarnwell
