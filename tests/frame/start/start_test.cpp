/*
 * Checks how starts and stops of the library nest, and what a start sets up and the last stop
 * takes down. Starts and stops work on one process-wide count, so tests on the `Start` fixture
 * first give back the one start that is outstanding and then balance their own. Helpers probe the
 * state from outside: an error text tells whether the texts are loaded, a second thread tells
 * whether a global lock excludes, and the provider list tells whether libcrypto's default context
 * has changed.
 */
#include "frame/start/start.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "frame/base/lock.h"
#include "frame/error/texts.h"
#include "frame/random/rand_lib.h"
#include "ossl/algorithms.h"
#include "support/card/loaded_card.h"
#include "support/errors.h"

// Last, because ossl/libcrypto.h chooses the level of the interface.
#include <openssl/provider.h>

namespace tarnwell {
namespace {

// The racing test spells out its results for eight threads, starts 1 to 8 and stops 0 to 7, so
// both arrays change with this number.
constexpr int thread_count = 8;

/// Begins with the library stopped.
class Start : public testing::Test {
 protected:
  // A result of 0 means that exactly one start was outstanding and is now taken back. Any other
  // count fails the assertion, and the test body does not run.
  void SetUp() override { ASSERT_EQ(CADB_close(), 0); }
};

// Probes for a started library: the full wording appears only while the texts are loaded.
bool texts_loaded() {
  return ERR_error_string({Lib::cadb, 319, 12}).ends_with("CADB_read_file:internal error");
}

std::set<std::string> default_providers() {
  std::set<std::string> names;
  ::OSSL_PROVIDER_do_all(
      nullptr,
      [](OSSL_PROVIDER* provider, void* found) {
        static_cast<std::set<std::string>*>(found)->insert(::OSSL_PROVIDER_get0_name(provider));
        // A return of 0 would end the walk at the first provider.
        return 1;
      },
      &names);
  return names;
}

/// Whether another thread takes a global lock while this one holds it through `CRYPTO_lock`. A thread that is
/// kept waiting longer than any scheduler would delay it counts as shut out.
bool admits_others(Lock lock) {
  // Destruction runs in reverse order, so the thread is joined before the promise it sets goes
  // away. The unlock has to come before that join: a thread that was shut out gets the lock only
  // then, and the join would otherwise wait forever.
  CRYPTO_lock(LockMode::lock, lock);
  std::promise<void> taken;
  const std::jthread other{[&] {
    const GlobalLock held{lock};
    taken.set_value();
  }};
  const bool admitted = taken.get_future().wait_for(std::chrono::seconds{10}) == std::future_status::ready;
  CRYPTO_lock(LockMode::unlock, lock);
  return admitted;
}

/// Whether another thread that asks for a global lock held through `CRYPTO_lock` gets it only after it is
/// released.
bool keeps_others_out(Lock lock) {
  CRYPTO_lock(LockMode::lock, lock);
  std::atomic<bool> released = false;
  bool saw_release = false;
  std::jthread other{[&] {
    const GlobalLock held{lock};
    saw_release = released;
  }};
  // Gives the other thread time to reach the lock while it is held. The flag is raised before the
  // unlock, so a thread that had to wait reads true and one that walked straight in reads false.
  std::this_thread::sleep_for(std::chrono::milliseconds{100});
  released = true;
  CRYPTO_lock(LockMode::unlock, lock);
  // Only after the join may the plain `saw_release` be read here.
  other.join();
  return saw_release;
}

// Returns when all the work is done, because destroying the vector joins its threads. Callers may
// therefore capture their locals by reference.
void on_threads(auto work) {
  std::vector<std::jthread> threads;
  for (int index = 0; index < thread_count; ++index) threads.emplace_back(work, index);
}

TEST_F(Start, OnlyTheFirstStartAndTheLastStopDoAnything) {
  EXPECT_EQ(CADB_close(), -1);
  EXPECT_EQ(CADB_close(), -1);

  // Set before the first start to show that this start resets it. The second start below asks for
  // more than the first did, but it only counts to 2 and loads no texts.
  RAND_set_stat_tests(1);
  EXPECT_EQ(_CADB_init(StartFlag::CADB_INIT_LOCKS), 0);
  EXPECT_EQ(RAND_get_stat_tests(), 0);
  EXPECT_EQ(CADB_init(), 2);
  EXPECT_FALSE(texts_loaded());

  static constexpr RAND_METHOD generator;
  RAND_set_rand_method(&generator);
  // One start is still outstanding, so the generator stays; the stop that reaches 0 drops it.
  EXPECT_EQ(CADB_close(), 1);
  EXPECT_EQ(RAND_get_rand_method(), &generator);
  EXPECT_EQ(CADB_close(), 0);
  EXPECT_EQ(RAND_get_rand_method(), nullptr);
}

TEST_F(Start, GivesTheVerdictOfTheIntegrityCheckElseOfTheSeeding) {
  using enum StartFlag;
  struct Case {
    StartFlag flags;
    bool card;
    int verdict;
    bool seeded;
  };
  // The integrity check passes on an intact library; the seeding needs a card that answers.
  const Case cases[] = {
      {StartFlag{}, true, 0, false},
      {CADB_INIT_LOCKS, true, 0, false},
      {StartFlag{0x40}, true, 0, false},  // no step of its own
      {CADB_INIT_HARDWARE_RAND, false, 0, false},
      {CADB_INIT_HARDWARE_RAND, true, 1, true},
      {CADB_INIT_INTEGRITY_CHECK, true, 1, false},
      {CADB_INIT_HARDWARE_RAND | CADB_INIT_INTEGRITY_CHECK, false, 1, false},
      {all & ~CADB_INIT_HARDWARE_RAND, true, 1, false},  // the time-stamp client's start
  };
  for (const auto& [flags, card, verdict, seeded] : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << number_of(flags) << (card ? " with" : " without")
                                    << " card");
    std::optional<LoadedCard> loaded;
    if (card) loaded.emplace();
    EXPECT_EQ(_CADB_init(flags), verdict);
    // Seeding shows by the generator it installs. A seeding that fails for want of a card leaves
    // neither a generator nor an error.
    EXPECT_EQ(RAND_get_rand_method() != nullptr, seeded);
    EXPECT_EQ(take_errors(), Errors{});
    // A start whose verdict is 0 is counted too, and needs its stop like any other.
    EXPECT_EQ(CADB_close(), 0);
  }
}

TEST_F(Start, LocksExcludeNobodyUnlessTheStartMadeThem) {
  EXPECT_TRUE(admits_others(Lock::pse));

  _CADB_init(StartFlag::all & ~StartFlag::CADB_INIT_LOCKS);
  EXPECT_TRUE(admits_others(Lock::pse));
  // This start asks for locks, but it is the second one and so makes none.
  EXPECT_EQ(CADB_init(), 2);
  EXPECT_TRUE(admits_others(Lock::pse));
  CADB_close();
  EXPECT_EQ(CADB_close(), 0);

  // The second round shows that locks dropped by the last stop are made anew.
  for (int round = 0; round < 2; ++round) {
    CADB_init();
    EXPECT_TRUE(keeps_others_out(Lock::pse));
    EXPECT_EQ(CADB_close(), 0);
    EXPECT_TRUE(admits_others(Lock::pse));
  }
}

TEST_F(Start, RacingThreadsEachFindTheLibraryReady) {
  const std::set<std::string> providers = default_providers();
  // Asking for 0 new NIDs reads the next free one without taking it. Equal values before and after
  // mean that no objects were registered in libcrypto for good.
  const int next_nid = ::OBJ_new_nid(0);
  // A marker in this thread's queue. It must come back alone at the end, which shows that nothing
  // was added or cleared.
  ERR_raise(ERR_LIB_USER, 42);

  for (int round = 0; round < 3; ++round) {
    std::barrier all_started{thread_count};
    std::array<int, thread_count> starts{};
    std::array<int, thread_count> stops{};
    int32_t counter = 0;
    on_threads([&](int index) {
      starts[index] = CADB_init();
      EXPECT_TRUE(texts_loaded());
      CADB_clear_error();
      ERR_put_error({Lib::cadb, 100, static_cast<uint16_t>(index)}, __FILE__, __LINE__);
      for (int i = 0; i < 1000; ++i) CRYPTO_add_lock(&counter, 1, Lock::x509);
      // No thread stops before all have started. Without the barrier an early stop would lower the
      // count, and the starts would no longer be 1 to 8.
      all_started.arrive_and_wait();
      // Finding only its own index shows that each thread has its own error queue.
      EXPECT_EQ(take_errors(), (Errors{{66, 100, index}}));
      stops[index] = CADB_close();
      EXPECT_EQ(::ERR_peek_error(), 0U);
    });

    std::ranges::sort(starts);
    std::ranges::sort(stops);
    // The first start's 1 is the verdict of the integrity check.
    EXPECT_EQ(starts, (std::array{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(stops, (std::array{0, 1, 2, 3, 4, 5, 6, 7}));
    // The counter is a plain integer, so additions that overlapped would leave less than 8000.
    EXPECT_EQ(counter, 1000 * thread_count);
    EXPECT_FALSE(texts_loaded());
    EXPECT_EQ(default_providers(), providers);
  }
  EXPECT_EQ(::OBJ_new_nid(0), next_nid);
  EXPECT_EQ(ERR_GET_REASON(::ERR_get_error()), 42);
  EXPECT_EQ(::ERR_get_error(), 0U);
}

TEST_F(Start, SurvivesStartsAndStopsInAnyInterleaving) {
  on_threads([](int) {
    for (int i = 0; i < 20; ++i) {
      CADB_init();
      EXPECT_TRUE(texts_loaded());
      // The thread's own start is still counted at this point, so the stop cannot find the library
      // already stopped.
      EXPECT_GE(CADB_close(), 0);
    }
  });
  EXPECT_EQ(CADB_close(), -1);
}

TEST_F(Start, LeavesLibcryptoAsItWas) {
  const std::set<std::string> providers = default_providers();
  const int next_nid = ::OBJ_new_nid(0);
  ERR_raise(ERR_LIB_USER, 42);

  for (int round = 0; round < 2; ++round) {
    CADB_init();
    ::EVP_CIPHER_free(const_cast<::EVP_CIPHER*>(fetch_cipher("RC2-CBC")));  // Needs the legacy provider.
    // A failed fetch must leave no error behind either; the queue is checked after the rounds.
    EXPECT_EQ(fetch_digest("no such digest"), nullptr);
    EXPECT_EQ(default_providers(), providers);
    CADB_close();
  }
  EXPECT_EQ(::OBJ_new_nid(0), next_nid);
  EXPECT_EQ(ERR_GET_REASON(::ERR_get_error()), 42);
  EXPECT_EQ(::ERR_get_error(), 0U);
}

TEST(Locks, AreNamedByNumber) {
  EXPECT_EQ(CRYPTO_num_locks(), 48);
  // The valid numbers run from 0 to 47, so -1 and 48 are the first ones outside.
  const std::pair<int, std::string_view> cases[] = {{-1, "ERROR"},  {17, "rand"},       {25, "pse"},
                                                    {36, "PKCS11"}, {47, "kuznyechik"}, {48, "ERROR"}};
  for (const auto& [number, name] : cases) EXPECT_EQ(CRYPTO_get_lock_name(static_cast<Lock>(number)), name);
}

TEST(Locks, ExcludeOtherThreadsAndAdmitTheirHolderAgain) {
  CRYPTO_LOCK_DATA object;
  int under_object_lock = 0;
  int under_global_lock = 0;
  on_threads([&](int) {
    for (int i = 0; i < 1000; ++i) {
      {
        const std::scoped_lock outer{object};
        const std::scoped_lock inner{object};
        ++under_object_lock;
      }
      CRYPTO_lock(LockMode::lock, Lock::pse);
      // This guard is released at the end of the loop body, after the `CRYPTO_lock` unlock below.
      // Holds are thus counted, and need not be released in reverse order.
      const GlobalLock inner{Lock::pse};
      ++under_global_lock;
      CRYPTO_lock(LockMode::unlock, Lock::pse);
    }
  });
  EXPECT_EQ(under_object_lock, 1000 * thread_count);
  EXPECT_EQ(under_global_lock, 1000 * thread_count);
}

}  // namespace
}  // namespace tarnwell
