/*
 * Checks how ASN.1 times are read into a tm in UTC, moved, compared and written back. Most tests
 * parse a text, work on the tm and compare the text that shown makes of it. Offsets and moves are
 * also held against timegm, reached through a separate source with its own time_t. The functions
 * supply storage when given no destination, so a tm that must outlast another parse is copied
 * first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "frame/asn1/string.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "frame/time/timegm_peer.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

constexpr int utc = V_ASN1_UTCTIME;
constexpr int generalized = V_ASN1_GENERALIZEDTIME;

// The string dies at the end of this statement, while the tm lies in storage that ASN1_TIME_to_tm
// supplies for a null destination. Nobody frees it here.
tm* parse(int type, std::string_view text) {
  return ASN1_TIME_to_tm(make_asn1_string(type, bytes_of(text)).get(), nullptr);
}

// The time must have a year that tm2gentime can write, as it returns null for others.
std::string shown(const tm* time) { return time == nullptr ? "(null)" : tm2gentime(time, nullptr); }

TEST(Time, IsReadIntoUtc) {
  // A UTCTime year of 49 means 2049 and 50 means 1950. Offsets are subtracted: 23:30 at -0100 is
  // 00:30 UTC on the next day, here in 2050. One minute before 1 March 2100 is 28 February, as
  // 2100 is no leap year. Fractions are dropped, and second 60 is kept.
  const std::tuple<int, const char*, const char*> cases[] = {
      {utc, "491231235959Z", "20491231235959Z"},
      {utc, "500101000000Z", "19500101000000Z"},
      {utc, "1901011234Z", "20190101123400Z"},
      {utc, "4912312330-0100", "20500101003000Z"},
      {generalized, "20190101000000+0300", "20181231210000Z"},
      {generalized, "20191231230000-0130", "20200101003000Z"},
      {generalized, "21000301000000+0001", "21000228235900Z"},
      {generalized, "20000229120000.123456Z", "20000229120000Z"},
      {generalized, "20161231235960Z", "20161231235960Z"},
      {generalized, "99991231235959Z", "99991231235959Z"},
  };
  for (const auto& [type, text, expected] : cases) EXPECT_EQ(shown(parse(type, text)), expected);
}

TEST(Time, MustBeWholeAndPossible) {
  // Second 61 fails where 60 passes, and offsets end at 23 hours and 59 minutes. 190229 fails
  // because 2019 has no leap day.
  for (const char* text :
       {"", "190101120", "1901011200", "19010112005Z", "191301120000Z", "190001120000Z", "190100120000Z",
        "190431120000Z", "190229120000Z", "190101240000Z", "190101126000Z", "190101120061Z",
        "190101120000.5Z", "190101120000+03", "190101120000+2400", "190101120000+0060", "190101120000Z0",
        "1901011200000300", "19-101120000Z"}) {
    EXPECT_EQ(parse(utc, text), nullptr) << text;
  }
  for (const char* text :
       {"2019010112", "2019010112Z", "21000229120000Z", "20190101120000.Z", "201901011200.5Z"}) {
    EXPECT_EQ(parse(generalized, text), nullptr) << text;
  }
  EXPECT_EQ(parse(V_ASN1_IA5STRING, "190101120000Z"), nullptr);
  EXPECT_EQ(ASN1_TIME_to_tm(nullptr, nullptr), nullptr);
}

TEST(Time, AgreesWithTimegmAcrossOffsetsAndSteps) {
  // The years include 2000, a leap year, and 2100, which is not one, and the dates lie near the
  // ends of months and years so that moves have to carry.
  for (const int year : {1950, 1999, 2000, 2019, 2020, 2049, 2050, 2099, 2100}) {
    for (const char* date : {"0101000000", "0228235959", "0301001500", "1231233000"}) {
      const std::string text = std::to_string(year) + date;
      const tm start = *parse(generalized, text + "Z");
      const auto peer = [&](int minutes) {
        const tm moved = moved_by_timegm(start, minutes);
        return shown(&moved);
      };
      // A local time 23:59 ahead of UTC lies 23 * 60 + 59 = 1439 minutes later than its UTC time,
      // hence the minus.
      EXPECT_EQ(shown(parse(generalized, text + "+2359")), peer(-1439));
      EXPECT_EQ(shown(parse(generalized, text + "-0130")), peer(90));

      for (const auto [days, hours, minutes] :
           {std::array{0, 0, 90}, {0, 48, 0}, {1, 0, 0}, {1461, 25, 1500}}) {
        // tm_adjust changes the tm in place, so each step begins from a fresh copy.
        tm moved = start;
        EXPECT_EQ(shown(tm_adjust(&moved, days, hours, minutes)), peer((days * 24 + hours) * 60 + minutes));
      }
    }
  }
}

TEST(Time, MovesByAnyAmountInEveryBuild) {
  EXPECT_EQ(shown(tm_adjust(parse(generalized, "21000228120000Z"), 1, 0, 0)), "21000301120000Z");
  // 146097 days are exactly 400 Gregorian years, and 48 hours add two days. The start is the last
  // second that a signed 32-bit time_t can hold.
  EXPECT_EQ(shown(tm_adjust(parse(generalized, "20380119031407Z"), 146097, 48, 0)), "24380121031407Z");

  tm far = *parse(generalized, "19700101000000Z");
  tm_adjust(&far, INT_MAX, INT_MAX, INT_MAX);
  EXPECT_EQ(tm2gentime(&far, nullptr), nullptr);
  // The year is now far beyond four digits, yet the tm must still hold it exactly for the opposite
  // move to lead back. -INT_MAX is used because INT_MIN has no positive counterpart.
  EXPECT_EQ(shown(tm_adjust(&far, -INT_MAX, -INT_MAX, -INT_MAX)), "19700101000000Z");
}

TEST(Time, IsWrittenWithTwoYearDigitsFrom1950Until2050) {
  char text[time_text_size];
  EXPECT_STREQ(tm2str(parse(generalized, "20491231235959Z"), text), "491231235959Z");
  EXPECT_STREQ(tm2str(parse(generalized, "20500101000000Z"), text), "20500101000000Z");
  EXPECT_STREQ(tm2str(parse(generalized, "19500101000000Z"), text), "500101000000Z");
  // RFC 5280, 4.1.2.5: "49" would be 2049.
  EXPECT_STREQ(tm2str(parse(generalized, "19491231235959Z"), text), "19491231235959Z");
  EXPECT_STREQ(tm2str(parse(generalized, "00010101000000Z"), text), "00010101000000Z");
  EXPECT_STREQ(tm2str(parse(generalized, "20010203040506Z"), nullptr), "010203040506Z");
  EXPECT_STREQ(tm2genstr(parse(utc, "010203040506Z"), nullptr), "20010203040506Z");

  tm before_year_0 = *parse(generalized, "00000101000000Z");
  EXPECT_STREQ(tm2genstr(&before_year_0, text), "00000101000000Z");
  // tm_year counts from 1900, so this goes from year 0 to year -1, which four digits cannot
  // express.
  before_year_0.tm_year -= 1;
  EXPECT_EQ(tm2genstr(&before_year_0, text), nullptr);
  EXPECT_EQ(tm2str(&before_year_0, text), nullptr);
}

TEST(Time, ComparesFromTheYearDown) {
  const tm a = *parse(utc, "190601000000Z");
  tm b = a;
  b.tm_wday = 3;
  EXPECT_EQ(tm_comp(&a, &b), 0);
  // The first differing field decides and its difference is the result: 6 - 3 = 3 months, although
  // the day of the other time is later.
  EXPECT_EQ(tm_comp(&a, parse(utc, "190331235959Z")), 3);
  EXPECT_EQ(tm_comp(&a, parse(utc, "190601000007Z")), -7);
}

TEST(Time, OfThePresentIsInUtc) {
  const std::string before = output_of("date -u -d '-2 sec' +%Y%m%d%H%M%SZ");
  // The output of date ends in a newline, so one is added here. With fields of fixed width,
  // comparing the strings compares the times.
  const std::string now = shown(get_gmtm(nullptr)) + '\n';
  EXPECT_LE(before, now);
  EXPECT_LE(now, output_of("date -u +%Y%m%d%H%M%SZ"));
}

}  // namespace
}  // namespace tarnwell
