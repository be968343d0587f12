#include "gost/selftest/clock.h"

#include <atomic>
#include <ctime>

namespace tarnwell {
namespace {

constinit std::atomic<Clock> replacement{nullptr};

// The build gives this file glibc's 64-bit time_t, so that the clock reads past 2038 on i386 too.
static_assert(sizeof(time_t) == sizeof(int64_t));

}  // namespace

int64_t clock_seconds() {
  const Clock clock = replacement.load();
  return clock != nullptr ? clock() : std::time(nullptr);
}

void set_clock(Clock clock) { replacement.store(clock); }

}  // namespace tarnwell
