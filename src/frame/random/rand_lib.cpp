/*
 * Routes requests for random data to the slots of the installed generator, holding `Lock::rand`
 * for the whole call. Seeding, initialisation, file and info calls share one template, while
 * `RAND_bytes` adds an operational check and, with the statistical tests on, draws through a
 * reader of tested blocks. Installing or removing a generator resets that reader. The lock has to
 * be recursive: `RAND_set_rand_method` calls `RAND_cleanup`, and `RAND_bytes` reaches
 * `RAND_is_pseudo`, with it already held.
 */
#include "frame/random/rand_lib.h"

#include <atomic>

#include "frame/base/lock.h"
#include "frame/error/codes/buf.h"
#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"
#include "frame/random/block_reader.h"
#include "frame/random/fips140.h"

namespace tarnwell {
namespace {

/// A sound generator fails the tests now and then, by chance; it does not fail them ten times running.
constexpr int max_test_attempts = 10;

// All are written under Lock::rand; the atomics are also read without it.
std::atomic<const RAND_METHOD*> current{nullptr};
std::atomic<RandType> hardware{RandType::none};
std::atomic<bool> stat_tests{true};
// True once the current generator has passed `RAND_operational_check`, which so runs once per
// installation. It is no atomic: read it only under the lock.
bool operational = false;
constinit BlockReader<fips140_block_size> tested;

enum class EmptySlot { fails, succeeds };

// Runs the slot that a member pointer picks and reduces its result to 1 or 0, so a slot that
// returns 5 yields 1. An empty slot leaves no error entry, unlike a missing generator.
template <class Slot>
int run_slot(RandFunction function, Slot RAND_METHOD::*slot, EmptySlot empty, auto... arguments) {
  const Failure fail{Lib::rand, function};
  const GlobalLock lock{Lock::rand};
  const RAND_METHOD* method = current;
  if (method == nullptr) return fail(RandReason::method_not_set).with(LastError::no_generator);
  if (method->*slot == nullptr) return empty == EmptySlot::succeeds;
  return (method->*slot)(arguments...) != 0;
}

// A pseudo generator skips the check and leaves `operational` false. The `refused` flag is read on
// each request, so it also stops a generator that has passed.
bool is_operational(const RAND_METHOD& method) {
  if (!operational && !RAND_is_pseudo()) {
    if (!RAND_operational_check(&method)) return false;
    operational = true;
  }
  return !has(method.flags, RandFlag::refused);
}

int tested_bytes(const RAND_METHOD& method, MutableByteView output) {
  return tested.read(output, [&](Fips140Block& block) {
    // Only a block that fails the tests is drawn again; a short delivery ends the fill at once.
    // One fill thus asks for at most 10 * 2500 = 25,000 bytes.
    for (int attempt = 0; attempt < max_test_attempts; ++attempt) {
      if (method.bytes(block.data(), block.size()) != std::ssize(block)) return false;
      if (FIPS140_2_rand_test(block, 0)) return true;
    }
    return false;
  });
}

}  // namespace

void RAND_set_rand_method(const RAND_METHOD* method) {
  const GlobalLock lock{Lock::rand};
  // Installing the current generator again skips its clean-up and keeps the recorded hardware, but
  // the operational check is due again.
  if (method != current) {
    RAND_cleanup();
    // `RAND_cleanup` leaves this untouched when the old generator's clean-up fails, and the
    // replacement goes ahead even then.
    hardware = RandType::none;
  }
  current = method;
  tested.reset();
  operational = false;
}

const RAND_METHOD* RAND_get_rand_method() { return current; }

void set_generator_hardware(RandType type) {
  const GlobalLock lock{Lock::rand};
  hardware = type;
}

RandType generator_hardware() { return hardware; }

int RAND_cleanup() {
  const GlobalLock lock{Lock::rand};
  const RAND_METHOD* method = current;
  if (method == nullptr || (method->cleanup != nullptr && !method->cleanup())) return 0;
  // `operational` may stay true here: only `RAND_set_rand_method` makes a generator current again,
  // and it clears the flag.
  current = nullptr;
  hardware = RandType::none;
  tested.reset();
  return 1;
}

int RAND_seed(void* seed, int length) {
  return run_slot(RandFunction::RAND_seed, &RAND_METHOD::seed, EmptySlot::succeeds, seed, length);
}

int RAND_init(uint8_t* output, const KeyPressPrompt* prompt) {
  return run_slot(RandFunction::RAND_init, &RAND_METHOD::init, EmptySlot::fails, output, prompt);
}

int RAND_read_file(void* first, void* second) {
  return run_slot(RandFunction::RAND_load_file, &RAND_METHOD::read_file, EmptySlot::succeeds, first, second);
}

int RAND_store_file(void* argument) {
  return run_slot(RandFunction::RAND_write_file, &RAND_METHOD::store_file, EmptySlot::succeeds, argument);
}

int RAND_info(void* argument) {
  return run_slot(RandFunction::RAND_info, &RAND_METHOD::info, EmptySlot::succeeds, argument);
}

int RAND_is_pseudo() {
  const GlobalLock lock{Lock::rand};
  const RAND_METHOD* method = current;
  return method != nullptr && method->is_pseudo != nullptr ? method->is_pseudo() : 0;
}

int RAND_bytes(uint8_t* output, int length) {
  const Failure fail{Lib::rand, RandFunction::RAND_bytes};
  const GlobalLock lock{Lock::rand};
  const RAND_METHOD* method = current;
  if (method == nullptr) return fail(RandReason::method_not_set).with(LastError::no_generator);
  if (!is_operational(*method)) {
    return fail(RandReason::operational_check_failed).with(LastError::no_generator);
  }
  if (method->bytes == nullptr) return 0;
  if (length < 0 || (output == nullptr && length > 0)) {
    return fail(Lib::rand).with(LastError::generator_failed);
  }

  const int delivered =
      stat_tests ? tested_bytes(*method, mutable_bytes_at(output, length)) : method->bytes(output, length);
  // The count is returned even on a shortfall: with the tests off, a generator that yields 10 of
  // 16 bytes gives 10 and an entry.
  if (delivered != length) fail(Lib::rand).with(LastError::generator_failed);
  return delivered;
}

int RAND_operational_check(const RAND_METHOD* /*method*/) { return 1; }

void RAND_set_stat_tests(int on) {
  const GlobalLock lock{Lock::rand};
  stat_tests = on != 0;
}

int RAND_get_stat_tests() { return stat_tests; }

BUFFER* BUFFER_rand_bytes(int length) {
  const Failure fail{Lib::buf, BufFunction::BUFFER_fill};
  if (length <= 0) return fail(Reason::invalid_parameter, Lib::cadb);
  BUFFER* buffer = BUFFER_rand(length);
  return buffer != nullptr ? buffer : fail(Reason::internal_error, Lib::cadb);
}

BUFFER* BUFFER_rand(int length) {
  if (length < 0) return nullptr;
  Owned<BUFFER> buffer = make_buffer(length);
  // The buffer leaves its owner only when full; otherwise it is freed here.
  return RAND_bytes(buffer->data, length) == length ? buffer.release() : nullptr;
}

}  // namespace tarnwell
