// Dates as the broken-down record `tm`, always in UTC and in the Gregorian calendar.
//
// Only the six fields from the year to the second count. The arithmetic does without `time_t`, which ends in
// 2038 on i386, and the clock is read as a 64-bit count of seconds in every build.
#pragma once

#include <ctime>

namespace tarnwell {

/// `tm_year` counts from this year.
inline constexpr int tm_first_year = 1900;

/// Moves `time` by the sum of the three, each of any size and sign, and returns it. The weekday and the day
/// of the year are left as they were.
tm* tm_adjust(tm* time, int days, int hours, int minutes);

/// a - b for the first field that differs, from the year down; 0 when none does.
int tm_comp(const tm* a, const tm* b);

/// Fills `time`, or for null a record of the thread's own, with the present. A clock that reads a negative
/// time leaves it unchanged.
tm* get_gmtm(tm* time);

}  // namespace tarnwell
