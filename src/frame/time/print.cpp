/*
 * Lays out ASN.1 times as a line for people and writes it to a stream. `time_text` chooses by
 * type: a UTCTime is converted through `ASN1_TIME_to_tm`, while a GeneralizedTime is picked apart
 * digit by digit and never converted. An empty optional carries a refusal up to `print_or_refuse`,
 * which turns it into the message and the result.
 */
#include "frame/time/print.h"

#include <algorithm>

#include "frame/asn1/string.h"
#include "frame/encoding/printout.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"

namespace tarnwell {
namespace {

constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view bad_time = "Bad time value";

/// "YYYYMMDDhhmm", the part of a GeneralizedTime that must be there (X.680, 46.2).
constexpr size_t minute_digits = 12;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The number of two digits that are known to be there.
int two_digits(std::string_view text, size_t at) { return 10 * (text[at] - '0') + (text[at + 1] - '0'); }

// Another zone is neither applied nor shown: "20051231235959+0300" prints as "Dec 31 23:59:59
// 2005".
const char* zone_of(std::string_view text) { return text.ends_with('Z') ? " GMT" : ""; }

/// A UTCTime always names its zone, and is read into UTC.
std::optional<std::string> utc_text(const ASN1_TIME& time) {
  // A local record, so that the thread's own one in `ASN1_TIME_to_tm` keeps its last result.
  tm record{};
  if (ASN1_TIME_to_tm(&time, &record) == nullptr) return std::nullopt;
  // After a successful read `tm_mon` is 0 to 11, so it can index the table unchecked.
  return formatted("%s %2d %02d:%02d:%02d %d GMT", month_names[record.tm_mon], record.tm_mday, record.tm_hour,
                   record.tm_min, record.tm_sec, tm_first_year + record.tm_year);
}

std::optional<std::string> generalized_text(std::string_view text) {
  // The length is tested first because `two_digits` indexes the text with no check of its own.
  if (text.size() < minute_digits || !std::ranges::all_of(text.substr(0, minute_digits), is_digit)) {
    return std::nullopt;
  }
  const int month = two_digits(text, 4);
  // The month must be checked, as it indexes `month_names`; the other fields are only printed,
  // whatever their digits say.
  if (month < 1 || month > 12) return std::nullopt;
  // "200512312359Z" has 13 characters, too few for seconds, and prints with 00.
  const bool has_seconds = text.size() >= minute_digits + 2 && is_digit(text[12]) && is_digit(text[13]);

  // The '.' and the digits after it; a comma would be as good by X.680, but nobody writes one.
  std::string_view fraction;
  if (const size_t point = text.find('.'); point != text.npos && point + 1 < text.size()) {
    size_t end = point + 1;
    while (end < text.size() && is_digit(text[end])) ++end;
    // In "20501231235959.123Z" the point is at 14 and `end` stops at the 'Z', at 18, which leaves
    // ".123".
    fraction = text.substr(point, end - point);
  }
  return formatted("%s %2d %02d:%02d:%02d%.*s %d%s", month_names[month - 1], two_digits(text, 6),
                   two_digits(text, 8), two_digits(text, 10), has_seconds ? two_digits(text, 12) : 0,
                   static_cast<int>(fraction.size()), fraction.data(),
                   100 * two_digits(text, 0) + two_digits(text, 2), zone_of(text));
}

int print_or_refuse(BIO* stream, const std::optional<std::string>& text) {
  if (!text) {
    write_text(stream, bad_time);
    // The result is 0 even when the message was written; a good text that cannot be written gives
    // 0 too.
    return 0;
  }
  return write_text(stream, *text) ? 1 : 0;
}

}  // namespace

std::optional<std::string> time_text(const ASN1_TIME* time) {
  if (time == nullptr) return std::nullopt;
  if (time->type == V_ASN1_UTCTIME) return utc_text(*time);
  if (time->type == V_ASN1_GENERALIZEDTIME) return generalized_text(text_of(bytes_of(*time)));
  return std::nullopt;
}

int ASN1_TIME_print(BIO* stream, const ASN1_TIME* time) { return print_or_refuse(stream, time_text(time)); }

int ASN1_GENERALIZEDTIME_print_ex(BIO* stream, const ASN1_GENERALIZEDTIME* time) {
  // A UTCTime is refused here, although `time_text` could print it.
  const bool generalized = time != nullptr && time->type == V_ASN1_GENERALIZEDTIME;
  return print_or_refuse(stream, generalized ? time_text(time) : std::nullopt);
}

}  // namespace tarnwell
