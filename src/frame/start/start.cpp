/*
 * Brings the library's parts up and down in a fixed order under two guards: the count `inited` for
 * `CADB_init` and `CADB_close`, and the flag `core_started` for `TARN_init` and `TARN_close`. The
 * mutex is recursive because the counted calls run the core's with it held.
 */
#include "frame/start/start.h"

#include <mutex>

#include "frame/base/lock.h"
#include "frame/error/state.h"
#include "frame/error/texts.h"
#include "frame/random/rand_lib.h"
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

// Start and stop make and remove the global locks, so they cannot rely on one.
std::recursive_mutex start_mutex;
int32_t inited = 0;
bool core_started = false;

int run_start_steps(StartFlag flags) {
  using enum StartFlag;
  // Locks come first: `TARN_init` calls `RAND_set_rand_method`, which takes `Lock::rand`.
  if (has(flags, CADB_INIT_LOCKS)) thread_setup();
  TARN_init();
  if (has(flags, CADB_INIT_ERROR_STRINGS)) ERR_load_crypto_strings();
  if (has(flags, CADB_INIT_ALGORITHMS)) EVP_add_all_algorithms();
  if (has(flags, CADB_INIT_X509V3_EXTENSIONS)) X509V3_add_standard_extensions();
  RAND_set_stat_tests(0);
  // Seeding follows `TARN_init`, whose `RAND_set_rand_method(nullptr)` would remove a generator
  // installed earlier.
  const int seeded = has(flags, CADB_INIT_HARDWARE_RAND) ? PSE_pseudo_rand_init_hardware(nullptr) : 0;
  return has(flags, CADB_INIT_INTEGRITY_CHECK) ? TARNLIB_check_data_integrity() : seeded;
}

void run_stop_steps() {
  ERR_remove_state();
  ERR_free_strings();
  EVP_cleanup();
  X509V3_EXT_cleanup();
  PSE_rand_close();
  TARN_close();
  thread_cleanup();
}

}  // namespace

int _CADB_init(StartFlag flags) {
  const std::scoped_lock lock{start_mutex};
  // The count stays at 1 even when the steps return 0, so a `CADB_close` is still owed.
  if (++inited > 1) return inited;
  try {
    return run_start_steps(flags);
  } catch (...) {
    // A half-done start is undone, so that the next one runs whole.
    inited = 0;
    run_stop_steps();
    throw;
  }
}

int CADB_init() { return _CADB_init(StartFlag::all); }

int CADB_close() {
  const std::scoped_lock lock{start_mutex};
  if (inited == 0) return -1;
  if (--inited == 0) run_stop_steps();
  return inited;
}

int TARN_init() {
  const std::scoped_lock lock{start_mutex};
  if (core_started) return 1;
  PKCS11_init();
  PSE_mask_init();
  RAND_set_rand_method(nullptr);
  ECPOINT_FBW_cache_init();
  core_started = true;
  return 1;
}

// The last `CADB_close` also ends a core that the caller started by `TARN_init`.
void TARN_close() {
  const std::scoped_lock lock{start_mutex};
  if (!core_started) return;
  PKCS11_close();
  PSE_rand_close();
  ERR_remove_state();
  ERR_free_strings();
  PSE_mask_close();
  ECPOINT_FBW_cache_close();
  core_started = false;
}

int TARN_loaded() { return 1; }

}  // namespace tarnwell
