/*
 * Moves, compares and fetches dates held as `tm`. `tm_adjust` turns the record into a chrono time
 * point in minutes, adds the step and splits the sum into fields again, while whole 400-year
 * cycles bypass chrono and rejoin the year at the end.
 */
#include "frame/time/calendar.h"

#include <chrono>
#include <cstdint>

namespace tarnwell {

namespace chrono = std::chrono;

tm* tm_adjust(tm* time, int days, int hours, int minutes) {
  if (time == nullptr) return nullptr;

  // The calendar repeats every 400 years. Whole cycles are set aside, for chrono's years end at 32767.
  constexpr int cycle_years = 400;
  constexpr chrono::minutes cycle = chrono::days{146097};
  const chrono::minutes step = chrono::days{days} + chrono::hours{hours} + chrono::minutes{minutes};
  const int64_t year = int64_t{time->tm_year} + tm_first_year;
  // 2024 splits into 2000 set aside and 24 for chrono. A negative step splits as well, since / and
  // % both round toward zero and their parts add up to the step.
  const int64_t years_aside = year - year % cycle_years + step / cycle * cycle_years;

  const auto month = chrono::year(year % cycle_years) / chrono::January + chrono::months{time->tm_mon};
  // Counting on from the first of the month lets a day past its end roll over: 31 April becomes 1
  // May.
  const auto moment = chrono::sys_days{month / 1} + chrono::days{time->tm_mday} - chrono::days{1} +
                      chrono::hours{time->tm_hour} + chrono::minutes{time->tm_min} + step % cycle;
  // The reduced years lie before 1970, where time points are negative; rounding toward zero would
  // pick the next midnight and a negative clock.
  const auto midnight = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date{midnight};
  const chrono::hh_mm_ss clock{moment - midnight};

  // `tm_sec` is not written, as whole minutes cannot change it; a leap second of 60 survives.
  time->tm_year = static_cast<int>(years_aside + int{date.year()} - tm_first_year);
  time->tm_mon = (date.month() - chrono::January).count();
  time->tm_mday = unsigned{date.day()};
  time->tm_hour = clock.hours().count();
  time->tm_min = clock.minutes().count();
  return time;
}

int tm_comp(const tm* a, const tm* b) {
  for (const auto field : {&tm::tm_year, &tm::tm_mon, &tm::tm_mday, &tm::tm_hour, &tm::tm_min, &tm::tm_sec}) {
    if (a->*field != b->*field) return a->*field - b->*field;
  }
  return 0;
}

// The build gives this file glibc's 64-bit time_t, so that the clock reads past 2038 on i386 too.
static_assert(sizeof(time_t) == sizeof(int64_t));

tm* get_gmtm(tm* time) {
  thread_local tm own_record;
  if (time == nullptr) time = &own_record;
  // `time` reports failure as -1, which this test also catches.
  if (const time_t now = std::time(nullptr); now >= 0) gmtime_r(&now, time);
  return time;
}

}  // namespace tarnwell
