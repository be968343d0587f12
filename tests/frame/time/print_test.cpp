/*
 * Prints ASN.1 times into memory streams and compares both the return value and the text written.
 * printed_by does this for any printer of the same shape, so the functions under test and those of
 * libcrypto run on equal terms. Where the two are meant to agree, libcrypto supplies the
 * expectation; where they differ, the expected text is spelled out.
 */
#include "frame/time/print.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"

namespace tarnwell {
namespace {

constexpr int utc = V_ASN1_UTCTIME;
constexpr int generalized = V_ASN1_GENERALIZEDTIME;

struct Printed {
  int result;
  std::string text;
  bool operator==(const Printed&) const = default;
};

// Lets GoogleTest show a mismatch as result and text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Printed& printed) {
  return out << printed.result << " \"" << printed.text << '"';
}

template <class Printer>
Printed printed_by(Printer print, int type, std::string_view text) {
  const Owned<ASN1_STRING> time = make_asn1_string(type, bytes_of(text));
  const Owned<BIO> stream = memory_stream();
  const int result = print(stream.get(), time.get());
  // The text is copied out because the stream and its buffer are gone once this returns.
  return {result, std::string{buffer_of(*stream)->text()}};
}

Printed ours(int type, std::string_view text) { return printed_by(ASN1_TIME_print, type, text); }

// libcrypto's printers are what `openssl x509 -text` shows.
TEST(TimePrint, IsLibcryptosForTimesItReads) {
  // Good and bad times are mixed on purpose: 000229 is a real day in 2000, 010229 is not one in
  // 2001, and 491301 has a month 13. For the bad ones, the failure text must match as well.
  const std::pair<int, std::string_view> cases[] = {
      {utc, "490101000000Z"},
      {utc, "500101000000Z"},
      {utc, "4901010000Z"},
      {utc, "491231235959+0300"},
      {utc, "000229120000Z"},
      {utc, "010229120000Z"},
      {utc, "491301000000Z"},
      {utc, "490101000000"},
      {generalized, "20501231235959Z"},
      {generalized, "20501231235959.123Z"},
      {generalized, "20501231235959.5Z"},
      {generalized, "205012312359Z"},
  };
  for (const auto& [type, text] : cases) {
    const Printed peer = type == utc ? printed_by(::ASN1_UTCTIME_print, type, text)
                                     : printed_by(::ASN1_GENERALIZEDTIME_print, type, text);
    EXPECT_EQ(ours(type, text), peer) << text;
  }
}

// A GeneralizedTime is shown as its text has it: only the twelve digits up to the minute, and the month, must
// be sound. libcrypto refuses all but the first two of these.
TEST(TimePrint, ShowsTheFieldsOfAGeneralizedTimeAsWritten) {
  // GMT appears only for a text that ends in Z, and an offset such as +0300 is neither applied nor
  // shown. A lone digit after the minutes is dropped, leaving 00 seconds. Day 31 of February and
  // 25:61 are printed as they stand, but months 13 and 00 are refused because they have no name to
  // print.
  const std::pair<std::string_view, Printed> cases[] = {
      {"202401011200Z", {1, "Jan  1 12:00:00 2024 GMT"}},
      {"20240101120059.000001Z", {1, "Jan  1 12:00:59.000001 2024 GMT"}},
      {"202401011200", {1, "Jan  1 12:00:00 2024"}},
      {"2024010112003", {1, "Jan  1 12:00:00 2024"}},
      {"20240101120000+0300", {1, "Jan  1 12:00:00 2024"}},
      {"20240101120000.", {1, "Jan  1 12:00:00 2024"}},
      {"20240101120000.Z", {1, "Jan  1 12:00:00. 2024 GMT"}},
      {"20240231256100Z", {1, "Feb 31 25:61:00 2024 GMT"}},
      {"20241301120000Z", {0, "Bad time value"}},
      {"20240001120000Z", {0, "Bad time value"}},
      {"20240101120", {0, "Bad time value"}},
      {"2024010112 0Z", {0, "Bad time value"}},
      {"", {0, "Bad time value"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ours(generalized, text), expected) << text;
    EXPECT_EQ(printed_by(ASN1_GENERALIZEDTIME_print_ex, generalized, text), expected) << text;
  }
}

TEST(TimePrint, RefusesOtherTypesAndNull) {
  EXPECT_EQ(ours(V_ASN1_IA5STRING, "490101000000Z"), (Printed{0, "Bad time value"}));
  // The type counts, not only the digits: a UTCTime is refused by the printer for GeneralizedTime.
  EXPECT_EQ(printed_by(ASN1_GENERALIZEDTIME_print_ex, utc, "490101000000Z"), (Printed{0, "Bad time value"}));
  const Owned<BIO> stream = memory_stream();
  EXPECT_EQ(ASN1_TIME_print(stream.get(), nullptr), 0);
  // Even without a time the stream gets the failure text, so a caller's output is not left blank.
  EXPECT_EQ(buffer_of(*stream)->text(), "Bad time value");
  EXPECT_EQ(time_text(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tarnwell
