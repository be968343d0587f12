// Broken-down times for the tests of validity, revocation and usage periods.
#pragma once

#include <ctime>

#include "frame/time/calendar.h"

namespace tarnwell {

/// The UTC time of the calendar date, with its month and day counted from 1 as written.
inline tm utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  tm time{};
  time.tm_year = year - tm_first_year;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

}  // namespace tarnwell
