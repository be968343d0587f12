/*
 * Checks how a program gets its generator: from the card, from a stored state that a PSE protects,
 * or by gathering key presses. `PSE31_rand_type` reports where the running generator came from,
 * and 0 means there is none. The state is a 36-byte protected form that is replaced when used, so
 * most tests compare it before and after and check that it still opens. The last test lets several
 * threads start the generator at once.
 */
#include "keystore/random/pse_rand.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "frame/start/start.h"
#include "keystore/pse/pse31.h"
#include "keystore/pse/wrap.h"
#include "keystore/random/congruential.h"
#include "keystore/random/draw.h"
#include "keystore/random/gamma.h"
#include "support/card/loaded_card.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/pse.h"

namespace tarnwell {
namespace {

int reported_type() { return number_of(PSE31_rand_type()); }

TEST(CardSelection, LeavesNoGeneratorAndNoEntryWithoutAWorkingCard) {
  EXPECT_EQ(PSE_rand_init_hardware(nullptr), 0);
  EXPECT_EQ(PSE31_rand_init_hardware(), 0);

  const LoadedCard card;
  // `RandType::none` ends the list, so this one names only a type that is not known.
  const RandType unknown[] = {RandType{3}, RandType::none};
  EXPECT_EQ(PSE_rand_init_hardware(unknown), 0);
  card->failing_reads = 6;
  EXPECT_EQ(PSE31_rand_init_hardware(), 0);

  EXPECT_EQ(RAND_get_rand_method(), nullptr);
  EXPECT_EQ(reported_type(), 0);
  EXPECT_EQ(PSE_rand_inited(), 0);
  EXPECT_EQ(last_error(), 4);
  // A missing card is an ordinary outcome here: it sets the last error but leaves no entries.
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CardSelection, GivesTheCardsOwnBytesAndKeepsARunningGenerator) {
  const LoadedCard card;
  // The unknown type is passed over and the search goes on to the card.
  const RandType types[] = {RandType{3}, RandType::card, RandType::none};
  ASSERT_EQ(PSE_rand_init_hardware(types), 1);
  EXPECT_EQ(PSE31_rand_init_hardware(), 1);
  // The bytes start at 0, so neither selecting the card nor asking for it again used any up.
  EXPECT_EQ(draw(3), (Bytes{0, 1, 2}));
  EXPECT_EQ(reported_type(), 4);

  RAND_set_rand_method(RAND_crand());
  // A generator already running satisfies the call, whatever its kind, and is not replaced by the
  // card.
  EXPECT_EQ(PSE_rand_init_hardware(nullptr), 1);
  EXPECT_EQ(reported_type(), 5);
}

TEST(CardSelection, SeedsTheGammaGeneratorAtTheStart) {
  {
    const LoadedCard card;
    CADB_close();
    CADB_init();
    // The start took 32 bytes from the card as the seed.
    EXPECT_EQ(card->next_byte, 32);
    CADB_close();
    EXPECT_EQ(RAND_get_rand_method(), nullptr);
    EXPECT_EQ(_CADB_init(StartFlag::CADB_INIT_HARDWARE_RAND), 1);
  }
  // The card is gone with the block above, yet the gamma generator goes on from its seed and the
  // type still names the card.
  EXPECT_FALSE(LoadedCard::is_loaded());
  EXPECT_EQ(RAND_get_rand_method(), RAND_gamma());
  EXPECT_EQ(draw(64).size(), 64U);
  EXPECT_EQ(reported_type(), 4);

  RAND_cleanup();
  EXPECT_EQ(reported_type(), 0);
}

class RandomState : public testing::Test {
 protected:
  using State = std::array<uint8_t, 36>;

  void SetUp() override {
    ASSERT_NE(PSE_write_opaque(pse.get(), Bytes(32, 9).data(), stored.data()), nullptr);
  }

  bool opens(const State& state) const {
    return PSE31_read_opaque(pse.get(), state.data(), Bytes(32).data());
  }

  // One flipped bit is enough for the MAC to refuse the state.
  State damaged() const {
    State state = stored;
    state[0] ^= 1;
    return state;
  }

  Owned<PSE> pse = pse_with_key(Bytes(32, 1));
  State stored{};
};

TEST_F(RandomState, SeedsTheGeneratorAndIsRolledForward) {
  State state = stored;
  int length = -1;
  // The state is replaced by a new one under the same PSE, so that the next start does not repeat
  // this one's seed.
  ASSERT_EQ(PSE_pseudo_rand_init(pse.get(), state.data(), &length, nullptr, nullptr), 1);
  EXPECT_EQ(length, 36);
  EXPECT_NE(state, stored);
  EXPECT_TRUE(opens(state));
  EXPECT_EQ(reported_type(), 6);

  state = stored;
  // With a generator running nothing is read or written, which the length 0 tells the caller.
  EXPECT_EQ(PSE_pseudo_rand_init(pse.get(), state.data(), &length, nullptr, nullptr), 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(state, stored);

  // Unlike the call above, this one writes a new state even though the generator is running
  // already.
  EXPECT_EQ(PSE31_rand_init(pse.get(), state.data(), nullptr, nullptr), 1);
  EXPECT_NE(state, stored);
  EXPECT_TRUE(opens(state));
}

TEST_F(RandomState, ThatDoesNotDecryptGivesWayToGathering) {
  State state = damaged();
  EXPECT_EQ(PSE31_rand_init(pse.get(), state.data(), nullptr, nullptr), 0) << "nobody to ask";
  EXPECT_EQ(take_errors(), (Errors{{74, 107, 69}, {74, 111, 12}, {74, 111, 69}, {74, 114, 74}}));
  EXPECT_EQ(PSE_rand_save_state(pse.get(), state.data()), 0);
  EXPECT_EQ(take_errors(), (Errors{{69, 101, 100}, {74, 115, 74}}));
  // Neither the failed start nor the failed save may touch the caller's state.
  EXPECT_EQ(state, damaged());

  const QuickGathering quick;
  EXPECT_EQ(PSE31_rand_init(pse.get(), state.data(), press_requested_key, nullptr), 1);
  EXPECT_EQ(take_errors(), Errors{});
  // After gathering, the damaged state has been replaced by one that opens.
  EXPECT_TRUE(opens(state));
}

TEST_F(RandomState, IsNotNeededByAProgramWithItsOwnRoutine) {
  const auto throwing = [](int, int, int, void*) -> int { throw std::bad_alloc{}; };
  {
    const QuickGathering quick;
    // The exception must pass through to the caller and leave nothing behind that stops the next
    // start, which is tried below.
    EXPECT_THROW(PSE31_rand_init(nullptr, nullptr, throwing, nullptr), std::bad_alloc);
  }
  const UnattendedGathering gathering;
  EXPECT_EQ(PSE31_rand_init(nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(gathering.runs(), 1);
  EXPECT_EQ(draw(8).size(), 8U);
}

TEST_F(RandomState, OfOneThreadBeingDamagedCostsNoOtherItsGenerator) {
  constexpr int thread_count = 4;
  // The completion step runs once per round while all four threads wait, so no thread is drawing
  // when the generator is closed, and each round starts without one.
  std::barrier next_round{thread_count, []() noexcept { PSE31_rand_close(); }};
  const auto race = [&](bool good) {
    for (int round = 0; round < 20; ++round) {
      next_round.arrive_and_wait();
      State state = good ? stored : damaged();
      const int result = PSE31_rand_init(pse.get(), state.data(), nullptr, nullptr);
      // The result for the damaged state is not checked, but its thread must stay in the loop. If
      // any thread left early, the others would wait at the barrier for ever.
      if (!good) continue;
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(opens(state));
      EXPECT_EQ(draw(5000).size(), 5000U);
    }
  };
  // Declared last, so the threads are joined before the barrier and `race`, which they use, are
  // destroyed.
  std::vector<std::jthread> threads;
  for (int index = 0; index < thread_count; ++index) threads.emplace_back(race, index != 0);
}

}  // namespace
}  // namespace tarnwell
