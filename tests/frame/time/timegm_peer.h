// glibc's timegm(3), the peer of the calendar arithmetic. It reaches past 2038 only with a 64-bit `time_t`,
// which on i386 differs from that of the library and libcrypto, so its source includes nothing of theirs.
#pragma once

#include <ctime>

namespace tarnwell {

/// `start` moved by `minutes`, as timegm normalises it. Throws when timegm fails.
tm moved_by_timegm(tm start, int minutes);

}  // namespace tarnwell
