/*
 * Reads the text of ASN.1 times into the record `tm` and writes such records back as text. Reading
 * moves one cursor over the text, field after field, and goes on after a fault, which is kept in a
 * flag that `read_time` looks at once, at the end. An offset is then taken off through
 * `tm_adjust`. The writers all end in `write_time`, and differ in the width of the year and in the
 * buffer that serves for a null destination.
 */
#include "frame/time/asn1_time.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "frame/asn1/string.h"
#include "frame/time/calendar.h"

namespace tarnwell {
namespace {

/// RFC 5280, 4.1.2.5: the first year that two digits name, and the first after those.
constexpr int utc_time_start = 1950;
constexpr int utc_time_end = 2050;

/// Reads a time text from the left. A field that is absent or out of range spoils the whole.
class TimeText {
 public:
  explicit TimeText(std::string_view text) : rest_{text} {}

  bool at_digit() const { return !rest_.empty() && rest_.front() >= '0' && rest_.front() <= '9'; }
  bool all_read_and_sound() const { return sound_ && rest_.empty(); }

  bool skip(char mark) {
    if (!rest_.starts_with(mark)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  int two_digits(int min, int max) {
    const int tens = digit();
    // The first digit is read in a statement of its own because C++ leaves the order of the
    // operands of + open, and `digit` moves the cursor.
    const int value = 10 * tens + digit();
    require(value >= min && value <= max);
    return value;
  }

  /// One or more.
  void skip_digits() {
    require(at_digit());
    while (at_digit()) digit();
  }

  /// "Z", "+hhmm" or "-hhmm", as minutes ahead of UTC.
  int zone() {
    if (skip('Z')) return 0;
    const bool behind = skip('-');
    // '+' is tried only when '-' was missing; with neither, the text is spoilt. "-0330" gives -(60
    // * 3 + 30) = -210.
    require(behind || skip('+'));
    const int hours = two_digits(0, 23);
    const int minutes = 60 * hours + two_digits(0, 59);
    return behind ? -minutes : minutes;
  }

 private:
  void require(bool condition) { sound_ = sound_ && condition; }

  int digit() {
    require(at_digit());
    // Lets the callers go on computing; the fault is already noted, so `read_time` drops the
    // result.
    if (!at_digit()) return 0;
    const int value = rest_.front() - '0';
    rest_.remove_prefix(1);
    return value;
  }

  std::string_view rest_;
  bool sound_ = true;
};

int read_year(TimeText& text, bool generalized) {
  const int first = text.two_digits(0, 99);
  if (generalized) return 100 * first + text.two_digits(0, 99);
  // 49 makes 2049, which is below 2050 and stays; 50 makes 2050, which is not, and so becomes
  // 1950.
  return first + (2000 + first < utc_time_end ? 2000 : 1900);
}

std::optional<tm> read_time(TimeText text, bool generalized) {
  const int year = read_year(text, generalized);
  const int month = text.two_digits(1, 12);
  tm time{};
  time.tm_year = year - tm_first_year;
  time.tm_mon = month - 1;
  time.tm_mday = text.two_digits(1, 31);
  time.tm_hour = text.two_digits(0, 23);
  time.tm_min = text.two_digits(0, 59);
  if (text.at_digit()) {
    time.tm_sec = text.two_digits(0, 60);  // 60 is a leap second.
    // In a UTCTime the '.' is left for `zone`, which refuses it.
    if (generalized && text.skip('.')) text.skip_digits();
  }
  const int minutes_ahead = text.zone();
  // The ranges above let 30 February through; the calendar stops it here.
  if (!text.all_read_and_sound() || !(std::chrono::year{year} / month / time.tm_mday).ok()) {
    return std::nullopt;
  }

  // The text runs ahead of UTC by the offset, hence the minus: 00:30 on 1 January at +0300 is
  // 21:30 on 31 December.
  if (minutes_ahead != 0) tm_adjust(&time, 0, 0, -minutes_ahead);
  return time;
}

char* write_time(const tm* time, bool generalized, char* text) {
  if (time == nullptr) return nullptr;
  const long long year = tm_first_year + static_cast<long long>(time->tm_year);
  if (year < 0) return nullptr;
  const int length = std::snprintf(text, time_text_size, "%0*lld%02d%02d%02d%02d%02dZ", generalized ? 4 : 2,
                                   generalized ? year : year % 100, time->tm_mon + 1, time->tm_mday,
                                   time->tm_hour, time->tm_min, time->tm_sec);
  // `snprintf` returns the length that the whole text needs, without the zero byte: 15 for a year
  // of four digits fits, 16 for the year 10000 does not.
  return length < time_text_size ? text : nullptr;
}

}  // namespace

bool is_utc_time_year(const tm& time) {
  const long long year = tm_first_year + static_cast<long long>(time.tm_year);
  return year >= utc_time_start && year < utc_time_end;
}

tm* ASN1_TIME_to_tm(const ASN1_TIME* time, tm* record) {
  thread_local tm own_record;
  if (time == nullptr || (time->type != V_ASN1_UTCTIME && time->type != V_ASN1_GENERALIZEDTIME)) {
    return nullptr;
  }
  const auto utc = read_time(TimeText{text_of(bytes_of(*time))}, time->type == V_ASN1_GENERALIZEDTIME);
  if (!utc) return nullptr;

  if (record == nullptr) record = &own_record;
  *record = *utc;
  return record;
}

char* tm2gentime(const tm* time, char* text) {
  thread_local char own_text[time_text_size];
  return write_time(time, true, text != nullptr ? text : own_text);
}

char* tm2genstr(const tm* time, char* text) {
  thread_local char own_text[time_text_size];
  // A buffer apart from that of `tm2gentime`, so that neither function overwrites the other's last
  // result.
  return tm2gentime(time, text != nullptr ? text : own_text);
}

char* tm2str(const tm* time, char* text) {
  thread_local char own_text[time_text_size];
  const bool generalized = time != nullptr && !is_utc_time_year(*time);
  return write_time(time, generalized, text != nullptr ? text : own_text);
}

}  // namespace tarnwell
