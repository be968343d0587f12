/*
 * Checks the getters that copy a value out in a numbered form. A call with null room reports the
 * size through the length, and a second call fills exactly that much; the helpers below wrap both
 * steps, so most tests only compare results. Integers, algorithms, times and names go through the
 * same protocol and differ in what each form number means.
 */
#include "frame/encoding/copy_out.h"

#include <gtest/gtest.h>

#include <optional>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// The arguments are the object, the room or null, the length in and out, and the form. The shared
// signature lets one helper drive each getter.
template <class T>
using Getter = int (*)(const T*, void*, int*, int);

/// Asks for the size, then fetches into exactly that much room; none, with the queue emptied, on failure.
template <class T>
std::optional<std::string> got(Getter<T> get, const T* object, int form) {
  int length = -1;
  if (!get(object, nullptr, &length, form)) {
    take_errors();
    return std::nullopt;
  }
  // One byte more than asked for serves as a guard: if the last # is gone, the getter wrote too
  // much. A failing second call gives "(bad copy)" and not nullopt, so that it cannot pass for an
  // expected refusal.
  std::string value(length + 1, '#');
  if (!get(object, value.data(), &length, form) || value.back() != '#') return "(bad copy)";
  value.pop_back();
  return value;
}

// For the binary forms; a refusal stays nullopt and does not turn into empty text.
template <class T>
std::optional<std::string> got_hex(Getter<T> get, const T* object, int form) {
  const auto value = got(get, object, form);
  return value ? std::optional{to_hex(bytes_of(*value))} : std::nullopt;
}

// X509_ALGOR_set0 takes over the object, hence the release. V_ASN1_UNDEF leaves the parameters
// out, so the DER holds only the identifier.
Owned<X509_ALGOR> algorithm(const char* oid) {
  Owned<X509_ALGOR> made{::X509_ALGOR_new()};
  ::X509_ALGOR_set0(made.get(), OBJ_txt2obj(oid).release(), V_ASN1_UNDEF, nullptr);
  return made;
}

TEST(CopyOut, AsksTheSizeThenFillsExactlyOrFails) {
  const Owned<ASN1_STRING> integer = make_asn1_string(V_ASN1_INTEGER, from_hex("01a2"));
  int length = 0;
  EXPECT_EQ(ASN1_INTEGER_print_ex(integer.get(), nullptr, &length, 3), 1);
  EXPECT_EQ(length, 5);

  char room[6] = "#####";
  // One byte short, so the call fails, leaves the room alone and sets length to the 5 that it
  // needs. The later call relies on that value.
  length = 4;
  EXPECT_EQ(ASN1_INTEGER_print_ex(integer.get(), room, &length, 3), 0);
  EXPECT_EQ(length, 5);
  EXPECT_STREQ(room, "#####");
  EXPECT_EQ(take_errors(), (Errors{{66, 360, 66}}));

  // Five characters are written without a terminator. The sixth byte of the room is still the zero
  // from its initialiser, and the string comparison needs it.
  EXPECT_EQ(ASN1_INTEGER_print_ex(integer.get(), room, &length, 3), 1);
  EXPECT_STREQ(room, "01:a2");
  EXPECT_EQ(copy_out(bytes_of("abc"), room, nullptr, CadbFunction::copy_out), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 348, 12}}));
}

TEST(CopyOut, RefusesNullAndUnknownForms) {
  const Owned<ASN1_STRING> time = make_asn1_string(V_ASN1_UTCTIME, bytes_of("490101000000Z"));
  // None of the refused calls may touch this value, which is checked at the end. Each of the six
  // refusals queues two errors, the cause first.
  int length = 100;
  EXPECT_EQ(ASN1_TIME_print_ex(nullptr, nullptr, &length, 0), 0);
  EXPECT_EQ(ASN1_TIME_print_ex(time.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(ASN1_TIME_print_ex(time.get(), nullptr, &length, 3), 0);
  EXPECT_EQ(X509_ALGOR_print_ex(algorithm("1.2.3.4").get(), nullptr, &length, -1), 0);
  EXPECT_EQ(X509_NAME_print_ex(nullptr, nullptr, &length, 0), 0);
  EXPECT_EQ(ASN1_INTEGER_print_ex(time.get(), nullptr, &length, 4), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 361, 12},
                                   {66, 361, 66},
                                   {66, 361, 12},
                                   {66, 361, 66},
                                   {66, 361, 12},
                                   {66, 361, 66},
                                   {66, 362, 12},
                                   {66, 362, 66},
                                   {66, 344, 12},
                                   {66, 344, 66},
                                   {66, 360, 12},
                                   {66, 360, 66}}));
  EXPECT_EQ(length, 100);
}

TEST(CopyOut, GivesIntegersInFourForms) {
  const Owned<ASN1_STRING> integer = make_asn1_string(V_ASN1_INTEGER, from_hex("01a2"));
  // Form 0 is the bare magnitude, 1 upper-case digits, 2 the DER and 3 pairs with colons.
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, integer.get(), 0), "01a2");
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, integer.get(), 1), "01A2");
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, integer.get(), 2), "020201a2");
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, integer.get(), 3), "01:a2");

  // A padded serial keeps its zero byte in the texts; its magnitude has none.
  const Owned<ASN1_STRING> padded = make_asn1_string(V_ASN1_INTEGER, from_hex("0080"));
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, padded.get(), 0), "80");
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, padded.get(), 3), "00:80");

  // -418: the texts hold the magnitude, as form 0 does, and only the DER the sign.
  const Owned<ASN1_STRING> negative = make_asn1_string(V_ASN1_NEG_INTEGER, from_hex("01a2"));
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, negative.get(), 0), "01a2");
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, negative.get(), 1), "01A2");
  // Two's complement: 0x10000 - 0x1a2 = 0xfe5e.
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, negative.get(), 2), "0202fe5e");
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, negative.get(), 3), "01:a2");

  // With no content bytes there is nothing to copy or print, so these forms fail, while the DER
  // encoder still writes a zero.
  const Owned<ASN1_STRING> empty = make_asn1_string(V_ASN1_INTEGER, {});
  for (const int form : {0, 1, 3}) EXPECT_EQ(got(ASN1_INTEGER_print_ex, empty.get(), form), std::nullopt);
  EXPECT_EQ(got_hex(ASN1_INTEGER_print_ex, empty.get(), 2), "020100");
  const Owned<ASN1_STRING> zero = make_asn1_string(V_ASN1_INTEGER, from_hex("00"));
  // Dropping the zero byte leaves an empty magnitude, which counts as a failure; the text keeps
  // the byte and succeeds.
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, zero.get(), 0), std::nullopt);
  EXPECT_EQ(got(ASN1_INTEGER_print_ex, zero.get(), 1), "00");
}

TEST(CopyOut, GivesAlgorithmsTimesAndNames) {
  const Owned<X509_ALGOR> gost = algorithm("1.2.643.2.2.3");
  EXPECT_EQ(got(X509_ALGOR_print_ex, gost.get(), 0), "1.2.643.2.2.3");
  // Form 1 looks up the registered name, and an identifier without one gives "Unknown" where one
  // might expect a failure.
  EXPECT_EQ(got(X509_ALGOR_print_ex, gost.get(), 1), "CryptoPro-GostR3411-94-with-GostR3410-2001");
  EXPECT_EQ(got_hex(X509_ALGOR_print_ex, gost.get(), 2), "300806062a8503020203");
  EXPECT_EQ(got(X509_ALGOR_print_ex, algorithm("1.2.3.4").get(), 1), "Unknown");

  // The dotted text is cut after 255 characters; the DER keeps the whole OID, one content byte an arc here.
  std::string ones = "1.2";
  // "1.2" is 3 characters and takes one content byte; 126 arcs add 2 characters and one byte each.
  // That makes 255 characters, exactly the limit, and 127 content bytes.
  for (int arc = 0; arc < 126; ++arc) ones += ".1";
  // One arc fewer gives 253 characters and 126 bytes. Appending "1" turns the last arc into 11, so
  // the text is one too long but there are still 127 bytes. Appending "1.2.3" makes 129 bytes, and
  // then the inner length needs the long form too: 3 + 3 + 129.
  const struct {
    std::string oid;
    std::string text;
    size_t der_length;  // 30 81 xx, then 06 and the length of the content bytes.
  } long_oids[] = {
      {ones.substr(0, 253), ones.substr(0, 253), 3 + 2 + 126},
      {ones, ones, 3 + 2 + 127},
      {ones + "1", ones, 3 + 2 + 127},
      {ones + "1.2.3", ones, 3 + 3 + 129},
  };
  for (const auto& c : long_oids) {
    const Owned<X509_ALGOR> made = algorithm(c.oid.c_str());
    EXPECT_EQ(got(X509_ALGOR_print_ex, made.get(), 0), c.text) << c.oid.size();
    // A refusal would count as size 0 here and so fail the comparison.
    EXPECT_EQ(got(X509_ALGOR_print_ex, made.get(), 2).value_or("").size(), c.der_length) << c.oid.size();
  }

  const Owned<ASN1_STRING> time = make_asn1_string(V_ASN1_UTCTIME, bytes_of("490101000000Z"));
  // Two-digit years below 50 belong to 2000, so 49 is 2049.
  EXPECT_EQ(got(ASN1_TIME_print_ex, time.get(), 0), "Jan  1 00:00:00 2049 GMT");
  // Form 1 copies the whole structure as raw bytes. Starting from zeros makes the fields that the
  // conversion does not set comparable too.
  tm record{};
  ASSERT_NE(ASN1_TIME_to_tm(time.get(), &record), nullptr);
  EXPECT_EQ(got(ASN1_TIME_print_ex, time.get(), 1),
            std::string(reinterpret_cast<char*>(&record), sizeof record));
  EXPECT_EQ(got_hex(ASN1_TIME_print_ex, time.get(), 2), "170d3439303130313030303030305a");
  // Month 13 is no date, so neither the text nor the structure can be given.
  const Owned<ASN1_STRING> bad = make_asn1_string(V_ASN1_UTCTIME, bytes_of("491301000000Z"));
  EXPECT_EQ(got(ASN1_TIME_print_ex, bad.get(), 0), std::nullopt);
  EXPECT_EQ(got(ASN1_TIME_print_ex, bad.get(), 1), std::nullopt);

  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  Owned<X509_NAME> name{::X509_NAME_new()};
  ::X509_NAME_add_entry_by_txt(name.get(), "C", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("RU"), -1, -1,
                               0);
  ::X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("A, B"), -1,
                               -1, 0);
  // Form 0 puts quotes round a value with a comma, which would otherwise look like a separator.
  // Form 1 separates with slashes and leaves the comma bare.
  EXPECT_EQ(got(X509_NAME_print_ex, name.get(), 0), "C=RU, CN=\"A, B\"");
  EXPECT_EQ(got(X509_NAME_print_ex, name.get(), 1), "/C=RU/CN=A, B");
  EXPECT_EQ(got_hex(X509_NAME_print_ex, name.get(), 2), to_hex(der_of(::i2d_X509_NAME, name.get())));
}

}  // namespace
}  // namespace tarnwell
