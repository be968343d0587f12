/*
 * Moves a broken-down time by minutes and lets timegm carry the excess into hours, days and years.
 */
#include "frame/time/timegm_peer.h"

#include <cerrno>
#include <stdexcept>

namespace tarnwell {

static_assert(sizeof(time_t) == 8, "the build gives this file glibc's 64-bit time_t");

tm moved_by_timegm(tm start, int minutes) {
  start.tm_min += minutes;
  errno = 0;
  // -1 is also the valid second before 1970, so only errno, cleared above, tells a failure.
  if (timegm(&start) == -1 && errno != 0) throw std::runtime_error{"timegm failed"};
  return start;
}

}  // namespace tarnwell
