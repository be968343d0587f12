// The clock that paces the self-tests and the renewal of key masks.
#pragma once

#include <cstdint>

namespace tarnwell {

using Clock = int64_t (*)();

/// The calendar time in whole seconds.
int64_t clock_seconds();

/// Lets a test stop or move the time; null puts the system's clock back.
void set_clock(Clock clock);

}  // namespace tarnwell
