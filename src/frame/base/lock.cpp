/*
 * Keeps one recursive mutex for each entry of the lock table and a switch, set by thread_setup and
 * cleared by thread_cleanup, that decides whether global locks are taken. CRYPTO_lock and
 * GlobalLock read the switch and, when it is on, go to unix_locking_callback, which picks the
 * mutex by the lock's number. The lock inside a context object is a separate pthread mutex and
 * works whatever the switch says.
 */
#include "frame/base/lock.h"

#include <immintrin.h>

#include <array>
#include <atomic>
#include <mutex>
#include <type_traits>

#include "frame/base/flags.h"

namespace tarnwell {
namespace {

// The names expand in the same order as the enumerators of Lock, so one number indexes both this
// table and lock_cs.
constexpr std::array lock_names{
#define X(id, name) name,
    TARNWELL_LOCKS(X)
#undef X
};

// The mutexes outlive every start and stop: a thread may be inside one when the library stops or the
// process exits.
std::array<std::recursive_mutex, lock_names.size()> lock_cs;
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>);

std::atomic<bool> callback_installed{false};

// A negative number becomes a huge size_t, so one comparison covers both ends: 0 and 47 pass, -1
// and 48 do not.
bool in_table(Lock lock) { return static_cast<size_t>(lock) < lock_names.size(); }

/// Most holders, even a generator that refills its block, are done within microseconds: sooner than a thread
/// can fall asleep and be woken.
void acquire(std::recursive_mutex& mutex) {
  constexpr int tries_before_sleeping = 1000;
  for (int i = 0; i < tries_before_sleeping; ++i) {
    if (mutex.try_lock()) return;
    _mm_pause();
  }
  mutex.lock();
}

}  // namespace

int CRYPTO_num_locks() { return lock_names.size(); }

const char* CRYPTO_get_lock_name(Lock lock) { return in_table(lock) ? lock_names[number_of(lock)] : "ERROR"; }

unsigned long CRYPTO_thread_id() { return pthread_self(); }

void CRYPTO_lock(LockMode mode, Lock lock) {
  if (callback_installed) unix_locking_callback(mode, lock);
}

int32_t CRYPTO_add_lock(int32_t* counter, int amount, Lock lock) {
  const GlobalLock held{lock};
  // The sum is copied out before held is destroyed, so each caller gets the result of its own
  // addition.
  return *counter += amount;
}

void unix_locking_callback(LockMode mode, Lock lock) {
  if (!in_table(lock)) return;
  std::recursive_mutex& mutex = lock_cs[number_of(lock)];
  // lock is 9, binary 1001, and takes the mutex; unlock is 10, binary 1010, and releases it.
  if ((number_of(mode) & 1) != 0) {
    acquire(mutex);
  } else {
    mutex.unlock();
  }
}

void thread_setup() { callback_installed = true; }

void thread_cleanup() { callback_installed = false; }

GlobalLock::GlobalLock(Lock lock) noexcept : lock_{lock}, taken_{callback_installed} {
  if (taken_) unix_locking_callback(LockMode::lock, lock_);
}

GlobalLock::~GlobalLock() {
  // Goes by taken_ and straight to the callback, since CRYPTO_lock would skip the release if
  // thread_cleanup had run meanwhile.
  if (taken_) unix_locking_callback(LockMode::unlock, lock_);
}

CRYPTO_LOCK_DATA::CRYPTO_LOCK_DATA() noexcept { CRYPTO_lock_data_init(this); }

CRYPTO_LOCK_DATA::~CRYPTO_LOCK_DATA() { CRYPTO_lock_data_destroy(this); }

void CRYPTO_LOCK_DATA::lock() noexcept { CRYPTO_lock_data(this); }

void CRYPTO_LOCK_DATA::unlock() noexcept { CRYPTO_unlock_data(this); }

int CRYPTO_lock_data_init(CRYPTO_LOCK_DATA* lock) {
  // A recursive mutex lets a thread that holds the object's lock take it again; a normal one would
  // block that thread forever.
  lock->mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  return 1;
}

int CRYPTO_lock_data(CRYPTO_LOCK_DATA* lock) { return pthread_mutex_lock(&lock->mutex) == 0; }

int CRYPTO_unlock_data(CRYPTO_LOCK_DATA* lock) { return pthread_mutex_unlock(&lock->mutex) == 0; }

int CRYPTO_lock_data_destroy(CRYPTO_LOCK_DATA* lock) { return pthread_mutex_destroy(&lock->mutex) == 0; }

}  // namespace tarnwell
