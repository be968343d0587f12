#include "gost/selftest/clock.h"

#include <atomic>
#include <ctime>

namespace tarnwell {
namespace {

constinit std::atomic<Clock> replacement{nullptr};

}  // namespace

int64_t clock_seconds() {
  const Clock clock = replacement.load();
  return clock != nullptr ? clock() : std::time(nullptr);
}

void set_clock(Clock clock) { replacement.store(clock); }

}  // namespace tarnwell
