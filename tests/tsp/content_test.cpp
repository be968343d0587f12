// The content of a time-stamp token, TSTInfo (RFC 3161, 2.4.2): its setters checked against the DER that
// `openssl asn1parse -genconf` makes of the same fields, its getters on such DER, and the inputs refused.
#include "tsp/content.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "frame/object/registry.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/hostile.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "support/symset.h"
#include "tsp/imprint.h"
#include "tsp/support/getters.h"

namespace tarnwell {
namespace {

constexpr char test_name[] = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";  // Тест, in UTF-8
const std::string gost_hash(64, 'a');                             // 32 bytes of 0xAA

/// A TSTInfo with every field; `nonce` is the value in the notation of the description.
std::string description(const std::string& nonce,
                        const std::string& tsa = "EXPLICIT:0,EXPLICIT:4,SEQUENCE:name") {
  // Each section makes one structure from its lines in their order; the names left of the equals
  // signs are mere labels. The default `tsa` carries two explicit tags, [0] of the field itself
  // and [4] of a directoryName in GeneralName. The values must stay equal to those that `filled`
  // sets, since tests compare the two encodings byte for byte.
  return "asn1=SEQUENCE:tst\n"
         "[tst]\nversion=INTEGER:1\npolicy=OID:1.2.3.4.1\nimprint=SEQUENCE:imprint\nserial=INTEGER:0x0102\n"
         "time=GENTIME:20240102030405.5Z\naccuracy=SEQUENCE:accuracy\nordering=BOOLEAN:TRUE\n"
         "nonce=INTEGER:" +
         nonce + "\ntsa=" + tsa +
         "\n"
         "[imprint]\nalgorithm=SEQUENCE:algorithm\nhash=FORMAT:HEX,OCTETSTRING:" +
         gost_hash +
         "\n[algorithm]\noid=OID:1.2.643.7.1.1.2.2\nparameters=NULL\n"
         "[accuracy]\nseconds=INTEGER:1\nmillis=IMPLICIT:0,INTEGER:500\nmicros=IMPLICIT:1,INTEGER:100\n"
         "[name]\ncn=SET:cn\n[cn]\nentry=SEQUENCE:entry\n[entry]\noid=OID:commonName\n"
         "value=FORMAT:UTF8,UTF8String:" +
         test_name + "\n";
}

Owned<X509_NAME> name_in(const Bytes& der) {
  // d2i_X509_NAME moves the pointer that it is given, so it gets a copy. The result is null if the
  // bytes are not a name.
  const uint8_t* in = der.data();
  return Owned<X509_NAME>{::d2i_X509_NAME(nullptr, &in, std::ssize(der))};
}

// Builds the same name as the [name] section of `description`, but alone, without the tags around
// it.
const std::string name_description = "asn1=SEQUENCE:name\n[name]\ncn=SET:cn\n[cn]\nentry=SEQUENCE:entry\n"
                                     "[entry]\noid=OID:commonName\nvalue=FORMAT:UTF8,UTF8String:" +
                                     std::string{test_name} + "\n";

/// A content of every field, set here, with the nonce of `octets`.
Owned<TST_INFO> filled(ByteView octets) {
  Owned<TST_INFO> info{TST_INFO_new()};
  const Owned<MESSAGE_IMPRINT> imprint{MESSAGE_IMPRINT_new()};
  const Bytes hash = from_hex(gost_hash);
  const Bytes serial = from_hex("0102");
  // A helper that returns a value cannot use the ASSERT macros, so a setter that fails is reported
  // and the remaining ones still run.
  EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.7.1.1.2.2", hash.data(), std::ssize(hash)), 1);
  EXPECT_EQ(TST_INFO_set_policy(info.get(), "1.2.3.4.1", -1), 1);
  EXPECT_EQ(TST_INFO_set_message_imprint(info.get(), imprint.get()), 1);
  EXPECT_EQ(TST_INFO_set_serial_number(info.get(), serial.data(), std::ssize(serial)), 1);
  EXPECT_EQ(TST_INFO_set_gen_time(info.get(), "20240102030405.5Z"), 1);
  EXPECT_EQ(TST_INFO_set_accuracy(info.get(), 1, 500, 100), 1);
  // A number other than 1 on purpose: the encoding must still equal the peer's BOOLEAN:TRUE.
  EXPECT_EQ(TST_INFO_set_ordering(info.get(), 7), 1);
  EXPECT_EQ(TST_INFO_set_nonce(info.get(), octets.data(), std::ssize(octets)), 1);
  EXPECT_EQ(TST_INFO_set_tsa(info.get(), name_in(ask_openssl_genconf(name_description)).get()), 1);
  return info;
}

Owned<TST_INFO> decoded(const Bytes& der) {
  // Holds null when the decoder refuses the input, which callers test before using it.
  return Owned<TST_INFO>{TST_INFO_decode(der.data(), std::ssize(der))};
}

/// The description with its one line `from` put as `to`.
std::string replaced(std::string description, const std::string& from, const std::string& to) {
  const size_t at = description.find(from);
  // Without this check a pattern that no longer matches would leave the description unchanged, and
  // the test would quietly examine the wrong input.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) description.replace(at, from.size(), to);
  return description;
}

// Nonces travel as content octets (X.690, 8.3): two's complement, and the INTEGER holds the value, so both
// the DER and the getter give its shortest form.
TEST(TstInfo, NoncesAreContentOctetsOfTheValue) {
  // The rows stand at the edges of the shortest form. 0080 keeps its zero, as 80 alone would be
  // -128; 0001 loses it; FFFF80 shrinks to 80; FF7F stays, as 7F alone would be 127. The last row
  // has ten octets, more than a 64-bit number holds.
  const struct {
    const char* octets;
    const char* value;  ///< As the description writes it.
    // What the getter returns, whether the nonce was set here or decoded.
    const char* read;
  } cases[] = {
      {"0080", "128", "0080"},
      {"80", "-128", "80"},
      {"FF", "-1", "FF"},
      {"0001", "1", "01"},
      {"00", "0", "00"},
      {"FFFF80", "-128", "80"},
      {"7F", "127", "7F"},
      {"FF7F", "-129", "FF7F"},
      {"0102030405060708090A", "0x0102030405060708090A", "0102030405060708090A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.octets);
    const Bytes peer = ask_openssl_genconf(description(c.value));
    const Owned<TST_INFO> info = filled(from_hex(c.octets));
    // Compares the whole encoding, so every other field that `filled` sets is checked against the
    // peer as well.
    EXPECT_EQ(to_hex(got(TST_INFO_encode, info.get())), to_hex(peer));
    // The expected digits go through from_hex and to_hex because to_hex writes lower-case letters
    // and the table has capitals.
    EXPECT_EQ(to_hex(got(TST_INFO_get_nonce, info.get())), to_hex(from_hex(c.read)));
    EXPECT_EQ(to_hex(got(TST_INFO_get_nonce, decoded(peer).get())), to_hex(from_hex(c.read)));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TstInfo, GettersReadEveryFieldOfPeerDer) {
  // The authority's name is printed in the output set; with UTF-8 it can be compared with
  // test_name as it stands.
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  const Bytes der = ask_openssl_genconf(description("-2"));
  const Owned<TST_INFO> info = decoded(der);
  ASSERT_TRUE(info);

  int version = 0;
  EXPECT_EQ(TST_INFO_get_version(info.get(), &version), 1);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(text(got(TST_INFO_get_policy, info.get())), "1.2.3.4.1");
  // The imprint is the third element: SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING }, 2 + 14 + 34 bytes.
  const Bytes imprint = got(TST_INFO_get_message_imprint, info.get());
  ASSERT_EQ(imprint.size(), 50U);
  // The imprint starts after the outer header of 2 bytes, the version of 3 and the policy of 6.
  // The header is that short just while the content stays within 127 bytes. It has 125 here with a
  // nonce of one octet, so a longer nonce or name could shift the offset.
  EXPECT_EQ(to_hex(imprint), to_hex(ByteView{der}.subspan(2 + 3 + 6, 50)));

  // The last argument picks the form: 0 gives the content octets, 1 their hex digits as text, 2
  // the whole INTEGER with tag 02 and length 02, and 3 the digits with colons.
  EXPECT_EQ(to_hex(got(TST_INFO_get_serial_number, info.get(), 0)), "0102");
  EXPECT_EQ(text(got(TST_INFO_get_serial_number, info.get(), 1)), "0102");
  EXPECT_EQ(to_hex(got(TST_INFO_get_serial_number, info.get(), 2)), "02020102");
  EXPECT_EQ(text(got(TST_INFO_get_serial_number, info.get(), 3)), "01:02");

  int seconds = 0;
  int millis = 0;
  int micros = 0;
  EXPECT_EQ(TST_INFO_get_accuracy(info.get(), &seconds, &millis, &micros), 1);
  EXPECT_EQ(std::tuple(seconds, millis, micros), std::tuple(1, 500, 100));
  int ordering = 0;
  EXPECT_EQ(TST_INFO_get_ordering(info.get(), &ordering), 1);
  EXPECT_EQ(ordering, 1);
  // -2 in two's complement is the single octet FE.
  EXPECT_EQ(to_hex(got(TST_INFO_get_nonce, info.get())), "fe");

  EXPECT_EQ(text(got(TST_INFO_get_tsa, info.get(), 0)), "CN=" + std::string{test_name});
  EXPECT_EQ(text(got(TST_INFO_get_tsa, info.get(), 1)), "/CN=" + std::string{test_name});
  // Form 2 gives the bare name, without the [0] and [4] tags that surround it in the content.
  EXPECT_EQ(to_hex(got(TST_INFO_get_tsa, info.get(), 2)), to_hex(ask_openssl_genconf(name_description)));
  EXPECT_EQ(take_errors(), Errors{});
}

// Authorities send fractions of a second (RFC 3161, 2.4.2), and `openssl ts` does with
// clock_precision_digits: every form of the getter reads them.
TEST(TstInfo, GenTimeWithAFractionInEveryForm) {
  // Form 1 hands out a tm as raw bytes, so its size is part of what callers rely on. In the GNU C
  // library nine ints take 36 bytes; on 64 bits they are padded to 40 and followed by a long and a
  // pointer, 56 in all, and on 32 bits it is 36 + 4 + 4 = 44.
  static_assert(sizeof(tm) == (sizeof(void*) == 8 ? 56 : 44));
  const Owned<TST_INFO> info = decoded(ask_openssl_genconf(description("1")));
  ASSERT_TRUE(info);

  // The layout of ASN1_TIME_print(3), fraction and all.
  EXPECT_EQ(text(got(TST_INFO_get_gen_time, info.get(), 0)), "Jan  2 03:04:05.5 2024 GMT");

  const Bytes record = got(TST_INFO_get_gen_time, info.get(), 1);
  // Must hold before the copy below, which reads sizeof(tm) bytes from the record.
  ASSERT_EQ(record.size(), sizeof(tm));
  tm time{};
  std::memcpy(&time, record.data(), sizeof time);
  // tm counts years from 1900 and months from 0, so January 2024 is 124 and 0. It has no place for
  // the half second, which this form drops.
  EXPECT_EQ(std::tuple(time.tm_year, time.tm_mon, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec),
            std::tuple(124, 0, 2, 3, 4, 5));
  // 18 is the tag of GeneralizedTime and 11 the length, 17 characters. The literal is split in two
  // because a hex escape takes in every hex digit that follows and would swallow the year.
  EXPECT_EQ(to_hex(got(TST_INFO_get_gen_time, info.get(), 2)), to_hex(bytes_of("\x18\x11"
                                                                               "20240102030405.5Z")));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TstInfo, GenTimeOfNowIsTheCurrentSecond) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  // Rounded down because the stored time has no fraction. A clock at 10.7 seconds stores 10, which
  // would count as earlier than an unrounded start.
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // A null text asks for the current time.
  ASSERT_EQ(TST_INFO_set_gen_time(info.get(), nullptr), 1);
  const auto after = std::chrono::system_clock::now();
  const Bytes record = got(TST_INFO_get_gen_time, info.get(), 1);
  tm time{};
  std::memcpy(&time, record.data(), sizeof time);
  // Undoes the offsets of tm, 1900 for the year and 1 for the month, to get a time that compares
  // with the clock's.
  const std::chrono::sys_seconds read =
      std::chrono::sys_days{std::chrono::year{1900 + time.tm_year} / (time.tm_mon + 1) / time.tm_mday} +
      std::chrono::hours{time.tm_hour} + std::chrono::minutes{time.tm_min} +
      std::chrono::seconds{time.tm_sec};
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  // GeneralizedTime in UTC without a fraction, as RFC 5280, 4.1.2.5.2 writes it.
  EXPECT_EQ(text(got(TST_INFO_get_gen_time, info.get(), 2)).size(), 2U + 15U);
}

// RFC 3161, 2.4.2: millis and micros are (1..999); a value of 0 or less leaves the field out.
TEST(TstInfo, AccuracyKeepsWhatItStoredBeforeARefusal) {
  // The fields are taken in order up to the first refused one. In the third row 2 and 500 are
  // already stored when 1000 is refused, so they read back with micros as 0; in the second row
  // nothing comes before the refusal. The last row shows that negative values are left out without
  // an error.
  const struct {
    int seconds, millis, micros;
    int result;
    // What the getter gives afterwards, also when the setter has refused.
    std::tuple<int, int, int> read;
    Errors errors;
  } cases[] = {
      {1, 0, 999, 1, {1, 0, 999}, {}},
      {0, 1000, 0, 0, {0, 0, 0}, {{80, 204, 127}}},
      {2, 500, 1000, 0, {2, 500, 0}, {{80, 204, 127}}},
      {-5, -1, 999, 1, {0, 0, 999}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const Owned<TST_INFO> info{TST_INFO_new()};
    EXPECT_EQ(TST_INFO_set_accuracy(info.get(), c.seconds, c.millis, c.micros), c.result);
    EXPECT_EQ(take_errors(), c.errors);
    // Starts at -1, so that a 0 read below must have been written by the getter.
    int seconds = -1;
    int millis = -1;
    int micros = -1;
    EXPECT_EQ(TST_INFO_get_accuracy(info.get(), &seconds, &millis, &micros), 1);
    EXPECT_EQ(std::tuple(seconds, millis, micros), c.read);
    // Guards the line below, and shows that the accuracy exists even in the row where no value was
    // stored.
    ASSERT_TRUE(info->accuracy);
    // A millis of 0 has to be absent, not stored as 0, since the field's range starts at 1.
    EXPECT_EQ(info->accuracy->millis == nullptr, std::get<1>(c.read) == 0);
  }

  const Owned<TST_INFO> without{TST_INFO_new()};
  int seconds = -1;
  int millis = -1;
  int micros = -1;
  // Without an accuracy the getter still succeeds and writes zeros, yet it leaves an error entry.
  // A caller can tell this case from stored values just by that entry.
  EXPECT_EQ(TST_INFO_get_accuracy(without.get(), &seconds, &millis, &micros), 1);
  EXPECT_EQ(std::tuple(seconds, millis, micros), std::tuple(0, 0, 0));
  EXPECT_EQ(take_errors(), (Errors{{80, 215, 102}}));
}

// RFC 3161, 2.4.2: the serial number is a positive INTEGER, so the bytes are read as an unsigned number and a
// first byte of 0x80 or more gets a zero before it; leading zeros go.
TEST(TstInfo, SerialNumbersAreUnsigned) {
  // 80 and FF would be negative if they were read as signed. 000102 loses its zero octet, no bytes
  // at all make 0, and the last row is eleven octets long, beyond any machine integer.
  const struct {
    const char* bytes;
    const char* value;  ///< As the description writes it.
  } cases[] = {
      {"80", "128"},
      {"FF", "255"},
      {"000102", "0x0102"},
      {"", "0"},
      {"8000000000000000000001", "0x8000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Owned<TST_INFO> info = filled(from_hex("01"));
    const Bytes serial = from_hex(c.bytes);
    // The data pointer of an empty vector may be null, so the empty row passes the address of a
    // real byte with the length 0.
    const uint8_t none = 0;
    ASSERT_EQ(
        TST_INFO_set_serial_number(info.get(), serial.empty() ? &none : serial.data(), std::ssize(serial)),
        1);
    // Just the serial number's line differs from the usual description, so a mismatch in the whole
    // encoding points to that field.
    const Bytes peer = ask_openssl_genconf(
        replaced(description("1"), "serial=INTEGER:0x0102", std::string{"serial=INTEGER:"} + c.value));
    EXPECT_EQ(to_hex(got(TST_INFO_encode, info.get())), to_hex(peer));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// A version that an int cannot hold is refused, not read as its low bits.
TEST(TstInfo, VersionBeyondAnIntIsRefused) {
  // The low 32 bits of 0x100000001 are 1, the usual version, so a getter that cut the number down
  // would look right. The decoder itself accepts the content, and the refusal comes from the
  // getter.
  const Owned<TST_INFO> info = decoded(
      ask_openssl_genconf(replaced(description("1"), "version=INTEGER:1", "version=INTEGER:0x100000001")));
  ASSERT_TRUE(info);
  // A value that no field holds, to show that a refusal leaves the caller's variable alone.
  int version = 12345;
  EXPECT_EQ(TST_INFO_get_version(info.get(), &version), 0);
  EXPECT_EQ(version, 12345);
  EXPECT_EQ(take_errors(), (Errors{{80, 210, 13}}));
}

// Every cut of a whole content, and a length that stops short of the data, is refused without reading
// beyond the length.
TEST(TstInfo, TruncatedDerIsRefused) {
  for_each_cut(ask_openssl_genconf(description("-2")), [](ByteView cut) {
    // Owned releases the content should a cut be accepted after all, so a failing test does not
    // leak.
    EXPECT_FALSE(Owned<TST_INFO>{TST_INFO_decode(cut.data(), std::ssize(cut))});
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    // Just the last entry is fixed: entries made deeper in the decoding may come before it and
    // depend on where the cut falls.
    EXPECT_EQ(Errors{errors.back()}, (Errors{{80, 209, 13}}));
  });
}

TEST(TstInfo, PolicyByNameOrNumbersReadAsNumbers) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  // Both rows use the same content, so the second also shows that a policy replaces the one
  // before. A length of -1 means the whole terminated text; 11 covers exactly "1.2.3.4.5.6", six
  // digits and five dots, and leaves the rest unread.
  const struct {
    const char* text;
    int length;
    const char* read;
  } cases[] = {
      {"id-ad-timeStamping", -1, "1.3.6.1.5.5.7.48.3"},
      {"1.2.3.4.5.6 and more", 11, "1.2.3.4.5.6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TST_INFO_set_policy(info.get(), c.text, c.length), 1);
    EXPECT_EQ(text(got(TST_INFO_get_policy, info.get())), c.read);
  }
  EXPECT_EQ(take_errors(), Errors{});

  // A refused text leaves no policy, not the one set before.
  EXPECT_EQ(TST_INFO_set_policy(info.get(), "1.2.3.4.5.6 and more", -1), 0);
  const Errors refused = take_errors();
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(Errors{refused.back()}, (Errors{{80, 200, 8}}));
  int length = 0;
  // Fails for want of a policy, although the loop above had set one.
  EXPECT_EQ(TST_INFO_get_policy(info.get(), nullptr, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 211, 102}}));
}

// The name is printed in the output character set, once; its DER is given as it is.
TEST(TstInfo, AuthorityNameInTheOutputSet) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  const Bytes name = ask_openssl_genconf(name_description);
  // The name passed in is a temporary that is freed at the end of this statement, while the
  // getters below still read it, so the content must hold a name of its own.
  ASSERT_EQ(TST_INFO_set_tsa(info.get(), name_in(name).get()), 1);
  // The expected text comes from iconv, not from the library's own conversion.
  const std::string koi8 = output_of("iconv -f UTF-8 -t KOI8-R", test_name);
  {
    const SymsetScope sets{SYMSET_UTF8, SYMSET_KOI8};
    EXPECT_EQ(text(got(TST_INFO_get_tsa, info.get(), 0)), "CN=" + koi8);
    EXPECT_EQ(text(got(TST_INFO_get_tsa, info.get(), 1)), "/CN=" + koi8);
    // The DER keeps the UTF-8 string even while the output set is KOI8.
    EXPECT_EQ(to_hex(got(TST_INFO_get_tsa, info.get(), 2)), to_hex(name));
  }
  EXPECT_EQ(take_errors(), Errors{});

  // RFC 5280, 4.2.1.6: dNSName [2] IA5String.
  const Owned<TST_INFO> dns =
      decoded(ask_openssl_genconf(description("1", "EXPLICIT:0,IMPLICIT:2,IA5STRING:a.example")));
  // Such a content decodes without trouble; the refusal comes when the name is asked for, as the
  // getter gives a directoryName alone.
  ASSERT_TRUE(dns);
  int length = 0;
  EXPECT_EQ(TST_INFO_get_tsa(dns.get(), nullptr, &length, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 218, 106}}));
}

TEST(TstInfo, AbsentOptionalFieldsReadAsEmpty) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  // An absent nonce or name counts as success with no bytes and leaves no error entry, unlike an
  // absent policy, serial number or time.
  EXPECT_EQ(got(TST_INFO_get_nonce, info.get()), Bytes{});
  EXPECT_EQ(got(TST_INFO_get_tsa, info.get(), 0), Bytes{});
  // Starts at 1 so that the 0 read below must come from the getter.
  int ordering = 1;
  EXPECT_EQ(TST_INFO_get_ordering(info.get(), &ordering), 1);
  EXPECT_EQ(ordering, 0);
  EXPECT_EQ(take_errors(), Errors{});
}

// A too small area gives the needed length and 0, and no entry; the imprint's getter alone adds one.
TEST(TstInfo, TooSmallAreas) {
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  const Owned<TST_INFO> info = filled(from_hex("0102"));
  using Getter = std::function<int(void*, int*)>;
  const struct {
    const char* name;
    // Wraps functions of different signatures as one kind of call, with the extra form argument
    // already bound.
    Getter getter;
    Errors errors;
  } cases[] = {
      {"encode", [&](void* d, int* l) { return TST_INFO_encode(info.get(), d, l); }, {}},
      {"policy", [&](void* d, int* l) { return TST_INFO_get_policy(info.get(), d, l); }, {}},
      {"serial", [&](void* d, int* l) { return TST_INFO_get_serial_number(info.get(), d, l, 1); }, {}},
      {"time", [&](void* d, int* l) { return TST_INFO_get_gen_time(info.get(), d, l, 1); }, {}},
      {"nonce", [&](void* d, int* l) { return TST_INFO_get_nonce(info.get(), d, l); }, {}},
      {"tsa", [&](void* d, int* l) { return TST_INFO_get_tsa(info.get(), d, l, 2); }, {}},
      {"imprint",
       [&](void* d, int* l) { return TST_INFO_get_message_imprint(info.get(), d, l); },
       {{80, 212, 80}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int needed = 0;
    // A null area asks for the length alone.
    ASSERT_EQ(c.getter(nullptr, &needed), 1);
    ASSERT_GT(needed, 0);
    Bytes area(needed);
    // One byte short, the smallest shortage there is, which a check that is off by one would let
    // through.
    int length = needed - 1;
    EXPECT_EQ(c.getter(area.data(), &length), 0);
    EXPECT_EQ(length, needed);
    // The area started as zeros and must still be zeros, so nothing was written before the
    // refusal.
    EXPECT_EQ(area, Bytes(needed));
    EXPECT_EQ(take_errors(), c.errors);
  }
}

TEST(TstInfo, RefusedInputsByNumber) {
  // Shared by the rows, which run in order. It has to stay bare: the rows about an absent policy,
  // serial number, time or imprint rely on the refused setters before them having stored nothing.
  const Owned<TST_INFO> info{TST_INFO_new()};
  // Real bytes, so that with a length of -1 or 0 the length alone is at fault. As input to the
  // decoder they start with the tag of a BOOLEAN where a SEQUENCE must stand.
  const uint8_t bytes[] = {1, 2};
  int length = 0;
  int value = 0;
  const struct {
    const char* name;
    // A result of 0 and a null pointer both become false, so setters, getters and the decoder fit
    // in one table.
    std::function<bool()> call;
    Errors last;
  } cases[] = {
      {"null policy", [&] { return TST_INFO_set_policy(info.get(), nullptr, -1); }, {{80, 200, 100}}},
      {"unknown policy",
       [&] { return TST_INFO_set_policy(info.get(), "no such object", -1); },
       {{80, 200, 8}}},
      {"policy left absent",
       [&] { return TST_INFO_get_policy(info.get(), nullptr, &length); },
       {{80, 211, 102}}},
      {"null imprint", [&] { return TST_INFO_set_message_imprint(info.get(), nullptr); }, {{80, 201, 100}}},
      {"negative serial",
       [&] { return TST_INFO_set_serial_number(info.get(), bytes, -1); },
       {{80, 202, 100}}},
      {"month 13", [&] { return TST_INFO_set_gen_time(info.get(), "20241301000000Z"); }, {{80, 203, 13}}},
      {"two-digit year", [&] { return TST_INFO_set_gen_time(info.get(), "240101000000Z"); }, {{80, 203, 13}}},
      {"empty nonce", [&] { return TST_INFO_set_nonce(info.get(), bytes, 0); }, {{80, 206, 100}}},
      {"negative nonce", [&] { return TST_INFO_set_nonce(info.get(), bytes, -1); }, {{80, 206, 100}}},
      {"no imprint", [&] { return TST_INFO_encode(info.get(), nullptr, &length); }, {{80, 208, 102}}},
      {"negative length", [&] { return TST_INFO_decode(bytes, -1) != nullptr; }, {{80, 209, 100}}},
      {"not DER", [&] { return TST_INFO_decode(bytes, 2) != nullptr; }, {{80, 209, 13}}},
      {"no serial",
       [&] { return TST_INFO_get_serial_number(info.get(), nullptr, &length, 0); },
       {{80, 213, 102}}},
      {"no time", [&] { return TST_INFO_get_gen_time(info.get(), nullptr, &length, 0); }, {{80, 214, 102}}},
      {"bad form",
       [&] { return TST_INFO_get_tsa(filled(bytes).get(), nullptr, &length, 3); },
       {{80, 218, 11}}},
      {"null info", [&] { return TST_INFO_get_version(nullptr, &value); }, {{80, 210, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list first, so that the entries read after the call are its own.
    take_errors();
    EXPECT_FALSE(c.call());
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(Errors{errors.back()}, c.last);
  }
}

// Encoding a content without imprint fails even when every other field is there.
TEST(TstInfo, EncodingNeedsTheImprint) {
  const Owned<TST_INFO> info = filled(from_hex("01"));
  // The content was complete before this line, so the failure below is due to the imprint and not
  // to another absent field.
  info->message_imprint.reset();
  int length = 0;
  EXPECT_EQ(TST_INFO_encode(info.get(), nullptr, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 208, 102}}));
}

// The content holds its own reference to the imprint, and setting the one it holds is harmless.
TEST(TstInfo, ImprintIsShared) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  const Owned<MESSAGE_IMPRINT> imprint{MESSAGE_IMPRINT_new()};
  ASSERT_EQ(TST_INFO_set_message_imprint(info.get(), imprint.get()), 1);
  // One reference is held by `imprint` and one by the content.
  EXPECT_EQ(imprint->references.value(), 2);
  // Passes the content its own imprint. A setter that took a new reference without releasing the
  // old one would leave 3 here, and one that released without taking would leave 1.
  ASSERT_EQ(TST_INFO_set_message_imprint(info.get(), info->message_imprint.get()), 1);
  EXPECT_EQ(imprint->references.value(), 2);
  // Still the same object, so the setter shares the imprint instead of copying it.
  EXPECT_EQ(info->message_imprint.get(), imprint.get());
}

}  // namespace
}  // namespace tarnwell
