// The time-stamp response, TimeStampResp (RFC 3161, 2.4.2): responses built here checked against the DER
// that `openssl asn1parse -genconf` makes, responses of `openssl ts -reply` and of the generator decoded, the
// statuses that do and do not come with a token, and status strings in the output character sets.
#include "tsp/response.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/errors.h"
#include "support/hex.h"
#include "support/hostile.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "support/symset.h"
#include "tsp/content.h"
#include "tsp/support/getters.h"
#include "tsp/support/openssl_tsa.h"
#include "tsp/token.h"

namespace tarnwell {
namespace {

constexpr char privet[] = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет, in UTF-8
constexpr char privet_cp1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";                   // the same in CP1251

/// A ContentInfo of id-data (RFC 5652, 4): a token element that parses, though it is no signedData.
const std::string data_token = "[token]\ntype=OID:pkcs7-data\ncontent=EXPLICIT:0,OCTETSTRING:x\n";

/// A TimeStampResp of the status (in the notation of the description), the lines of the PKIStatusInfo
/// after it, and the data token when `with_token`.
Bytes response_der(const std::string& status, bool with_token, const std::string& more = "") {
  return ask_openssl_genconf("asn1=SEQUENCE:response\n[response]\nstatus=SEQUENCE:status\n" +
                             std::string{with_token ? "token=SEQUENCE:token\n" : ""} +
                             "[status]\nvalue=INTEGER:" + status + "\n" + more + data_token);
}

Owned<TIME_STAMP_RESP> decoded(const Bytes& der) {
  return Owned<TIME_STAMP_RESP>{TIME_STAMP_RESP_decode(der.data(), std::ssize(der))};
}

TEST(TimeStampResp, BuiltResponsesAreThePeersDer) {
  const Bytes token = ask_openssl_genconf("asn1=SEQUENCE:token\n" + data_token);
  const struct {
    const char* name;
    std::function<void(TIME_STAMP_RESP*)> build;
    const char* status;
    std::string status_lines;
    bool with_token;
  } cases[] = {
      {"granted",
       [&](TIME_STAMP_RESP* r) {
         EXPECT_EQ(TIME_STAMP_RESP_set_status(r, 0), 1);
         EXPECT_EQ(TIME_STAMP_RESP_add_status_string(r, "Operation Okay", -1), 1);
         EXPECT_EQ(TIME_STAMP_RESP_set_token(r, token.data(), std::ssize(token)), 1);
       },
       "0", "strings=SEQUENCE:strings\n[strings]\ns1=UTF8String:Operation Okay\n", true},
      // Named bits 2, 5 and 25: badRequest, badDataFormat, systemFailure.
      {"rejection",
       [&](TIME_STAMP_RESP* r) {
         EXPECT_EQ(TIME_STAMP_RESP_set_status(r, 2), 1);
         EXPECT_EQ(TIME_STAMP_RESP_add_status_string(r, "bad request!", 11), 1);
         EXPECT_EQ(TIME_STAMP_RESP_add_status_string(r, privet, -1), 1);
         EXPECT_EQ(TIME_STAMP_RESP_set_fail_info(r, 1 << 2 | 1 << 5 | 1 << 25), 1);
       },
       "2",
       "strings=SEQUENCE:strings\nfail=FORMAT:BITLIST,BITSTRING:2,5,25\n[strings]\ns1=UTF8String:bad "
       "request\n"
       "s2=FORMAT:UTF8,UTF8String:" +
           std::string{privet} + "\n",
       false},
      // An empty but present BIT STRING, 03 01 00.
      {"no failure bits",
       [&](TIME_STAMP_RESP* r) {
         EXPECT_EQ(TIME_STAMP_RESP_set_status(r, 3), 1);
         EXPECT_EQ(TIME_STAMP_RESP_set_fail_info(r, 0), 1);
       },
       "3", "fail=FORMAT:ASCII,BITSTRING:\n", false},
      // Any value is kept, and nothing is checked when encoding: a granted status without token.
      {"any status", [&](TIME_STAMP_RESP* r) { EXPECT_EQ(TIME_STAMP_RESP_set_status(r, -7), 1); }, "-7", "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
    c.build(response.get());
    EXPECT_EQ(to_hex(got(TIME_STAMP_RESP_encode, response.get())),
              to_hex(response_der(c.status, c.with_token, c.status_lines)));
  }
  const Owned<TIME_STAMP_RESP> granted_without_token{TIME_STAMP_RESP_new()};
  EXPECT_EQ(TIME_STAMP_RESP_set_status(granted_without_token.get(), 0), 1);
  EXPECT_EQ(to_hex(got(TIME_STAMP_RESP_encode, granted_without_token.get())), "30053003020100");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TimeStampResp, FailureBitsReadBackAsSet) {
  for (const int bits : {0, 1 << 2 | 1 << 5 | 1 << 25, 1, static_cast<int>(0x80000001U), -1}) {
    SCOPED_TRACE(bits);
    const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
    ASSERT_EQ(TIME_STAMP_RESP_set_status(response.get(), 2), 1);
    ASSERT_EQ(TIME_STAMP_RESP_set_fail_info(response.get(), bits), 1);
    int read = 12345;
    EXPECT_EQ(
        TIME_STAMP_RESP_get_fail_info(decoded(got(TIME_STAMP_RESP_encode, response.get())).get(), &read), 1);
    EXPECT_EQ(read, bits);
  }
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  int read = 12345;
  EXPECT_EQ(TIME_STAMP_RESP_get_fail_info(response.get(), &read), 1);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(take_errors(), Errors{});
}

// RFC 3161, 2.4.2: granted and grantedWithMods come with a token, every other status without. The status is
// compared whole, so 2^32 is no granted status even though its low 32 bits are 0.
TEST(TimeStampResp, StatusAndTokenAgreeOrDecodingFails) {
  const struct {
    const char* status;
    bool with_token;
    Errors last;  ///< The last entry; none when the response decodes.
    int read;     ///< What the status getter gives.
  } cases[] = {
      {"0", false, {{80, 147, 104}}, 0},
      {"1", false, {{80, 147, 104}}, 0},
      {"2", true, {{80, 147, 105}}, 0},
      {"0x100000000", true, {{80, 147, 105}}, 0},
      {"-1", true, {{80, 147, 105}}, 0},
      {"0", true, {{80, 147, 80}}, 0},  // The data token is no signedData.
      {"2", false, {}, 2},
      {"3", false, {}, 3},
      {"-1", false, {}, -1},
      {"5", false, {}, 5},
      {"0x100000000", false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string{c.status} + (c.with_token ? " with token" : ""));
    take_errors();
    const Owned<TIME_STAMP_RESP> response = decoded(response_der(c.status, c.with_token));
    const Errors errors = take_errors();
    if (!c.last.empty()) {
      EXPECT_FALSE(response);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(Errors{errors.back()}, c.last);
      continue;
    }
    ASSERT_TRUE(response);
    EXPECT_EQ(errors, Errors{});
    EXPECT_FALSE(response->decoded_token);
    EXPECT_EQ(got(TIME_STAMP_RESP_get_token, response.get()), Bytes{});
    int status = 12345;
    if (std::string{c.status} == "0x100000000") {
      // An int cannot hold it, and it must not read as 0.
      EXPECT_EQ(TIME_STAMP_RESP_get_status(response.get(), &status), 0);
      EXPECT_EQ(status, 12345);
      EXPECT_EQ(take_errors(), (Errors{{80, 150, 13}}));
    } else {
      EXPECT_EQ(TIME_STAMP_RESP_get_status(response.get(), &status), 1);
      EXPECT_EQ(status, c.read);
    }
  }
}

TEST(TimeStampResp, OpensslReplyDecodesWithItsToken) {
  const OpensslTsa tsa{OpensslTsa::Kind::gost};
  const Bytes query = tsa.query(bytes_of("Tarnwell asks for a time stamp of this."));
  const Bytes reply = tsa.reply(query);
  const Owned<TIME_STAMP_RESP> response = decoded(reply);
  ASSERT_TRUE(response);
  int status = -1;
  EXPECT_EQ(TIME_STAMP_RESP_get_status(response.get(), &status), 1);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(response->decoded_token);
  const TST_INFO* content = TIME_STAMP_TOKEN_get_tst_info(response->decoded_token.get());
  ASSERT_NE(content, nullptr);
  int length = 0;
  EXPECT_EQ(TST_INFO_get_serial_number(content, nullptr, &length, 0), 1);
  EXPECT_EQ(length, 1);
  // The authority names itself, and writes genTime to the millisecond (X.690, 11.7): both forms of text read
  // the fraction that the DER holds.
  EXPECT_EQ(text(got(TST_INFO_get_tsa, content, 0)), "CN=Tarnwell TSA, O=Tarnwell");
  const std::string der_time = text(got(TST_INFO_get_gen_time, content, 2));
  const std::string fraction = der_time.find('.') == der_time.npos ? "" : der_time.substr(der_time.find('.'));
  EXPECT_NE(text(got(TST_INFO_get_gen_time, content, 0)).find(fraction.substr(0, fraction.size() - 1) + " "),
            std::string::npos);
  EXPECT_EQ(got(TST_INFO_get_gen_time, content, 1).size(), sizeof(tm));

  // The token kept is one that decodes again, and the response is written with it as it is kept.
  const Bytes token = got(TIME_STAMP_RESP_get_token, response.get());
  const Owned<TIME_STAMP_TOKEN> again{TIME_STAMP_TOKEN_decode(token.data(), std::ssize(token))};
  EXPECT_TRUE(again);
  const Bytes written = got(TIME_STAMP_RESP_encode, response.get());
  ASSERT_GE(written.size(), token.size());
  EXPECT_EQ(to_hex(ByteView{written}.last(token.size())), to_hex(token));
  EXPECT_EQ(take_errors(), Errors{});
}

// RFC 3161 makes the strings UTF-8; text that is not UTF-8 is read as CP1251, which the setter stores as it
// is given. Each is given in the output set.
TEST(TimeStampResp, StatusStringsInTheOutputSet) {
  Owned<TIME_STAMP_RESP> response = decoded(
      response_der("2", false,
                   "strings=SEQUENCE:strings\n[strings]\ns1=UTF8String:a\ns2=FORMAT:UTF8,UTF8String:" +
                       std::string{privet} + "\ns3=UTF8String:bc\n"));
  ASSERT_TRUE(response);
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), privet_cp1251, -1), 1);
  response = decoded(got(TIME_STAMP_RESP_encode, response.get()));
  ASSERT_TRUE(response);

  const std::string koi8 = output_of("iconv -f UTF-8 -t KOI8-R", privet);
  ASSERT_EQ(output_of("iconv -f CP1251 -t UTF-8", privet_cp1251), privet);
  const struct {
    Symset out;
    std::string privet;
  } sets[] = {{SYMSET_UTF8, privet}, {SYMSET_KOI8, koi8}, {SYMSET_ANSI, privet_cp1251}};
  for (const auto& set : sets) {
    SCOPED_TRACE(static_cast<int>(set.out));
    const SymsetScope scope{SYMSET_UTF8, set.out};
    EXPECT_EQ(text(got(TIME_STAMP_RESP_get_status_string, response.get(), 0)), "a");
    EXPECT_EQ(text(got(TIME_STAMP_RESP_get_status_string, response.get(), 1)), set.privet);
    EXPECT_EQ(text(got(TIME_STAMP_RESP_get_status_string, response.get(), 3)), set.privet);
    EXPECT_EQ(text(got(TIME_STAMP_RESP_get_status_strings, response.get())),
              "a\n" + set.privet + "\nbc\n" + set.privet + std::string(1, '\0'));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// Overlong forms, surrogates, code points above U+10FFFF and cut sequences are no UTF-8 (RFC 3629, 3).
TEST(TimeStampResp, WhatIsNotUtf8IsReadAsCp1251) {
  const SymsetScope scope{SYMSET_UTF8, SYMSET_UTF8};
  const struct {
    const char* hex;
    bool utf8;
  } cases[] = {
      {"e282ac", true},    {"f09f9982", true}, {"7f", true},    {"c080", false},   {"eda080", false},
      {"f4908080", false}, {"d0", false},      {"e282", false}, {"e0808f", false}, {"c3a9c3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
    const Bytes raw = from_hex(c.hex);
    ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), reinterpret_cast<const char*>(raw.data()),
                                                std::ssize(raw)),
              1);
    const std::string expected = c.utf8 ? text(raw) : output_of("iconv -f CP1251 -t UTF-8", text(raw));
    EXPECT_EQ(to_hex(got(TIME_STAMP_RESP_get_status_string, response.get(), 0)), to_hex(bytes_of(expected)));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// An output setting that names no character set cannot take the text: both getters fail with reason 13.
TEST(TimeStampResp, StatusStringsInNoSetFail) {
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), privet, -1), 1);
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), privet_cp1251, -1), 1);
  // The code after the last set, which the setter stores though it names none.
  constexpr auto no_set = static_cast<Symset>(static_cast<int32_t>(SYMSET_UTF8) + 1);
  const SymsetScope scope{SYMSET_UTF8, no_set};
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    int length = 0;
    EXPECT_EQ(TIME_STAMP_RESP_get_status_string(response.get(), nullptr, &length, index), 0);
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(Errors{errors.back()}, (Errors{{80, 189, 13}}));
  }
  int length = 0;
  EXPECT_EQ(TIME_STAMP_RESP_get_status_strings(response.get(), nullptr, &length), 0);
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(Errors{errors.back()}, (Errors{{80, 189, 13}}));
}

// A status information without its INTEGER, as a hand-built record may be, has no status to read.
TEST(TimeStampResp, StatusWithoutIntegerIsAnIllegalState) {
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  response->status->status.reset();
  int status = 12345;
  EXPECT_EQ(TIME_STAMP_RESP_get_status(response.get(), &status), 0);
  EXPECT_EQ(status, 12345);
  response->status.reset();
  EXPECT_EQ(TIME_STAMP_RESP_get_status(response.get(), &status), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 150, 102}, {80, 150, 102}}));
}

// Every cut of a real reply is refused as a response that does not decode (reason 4), without reading beyond
// the length.
TEST(TimeStampResp, TruncatedReplyIsRefused) {
  const OpensslTsa tsa{OpensslTsa::Kind::gost};
  const Bytes reply = tsa.reply(tsa.query(bytes_of("Tarnwell cuts this reply.")));
  for_each_cut(reply, [](ByteView cut) {
    EXPECT_FALSE(Owned<TIME_STAMP_RESP>{TIME_STAMP_RESP_decode(cut.data(), std::ssize(cut))});
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(Errors{errors.back()}, (Errors{{80, 147, 4}}));
  });
}

TEST(TimeStampResp, StatusStringsJoinedAndOutOfRange) {
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  EXPECT_EQ(got(TIME_STAMP_RESP_get_status_strings, response.get()), Bytes{});
  EXPECT_EQ(got(TIME_STAMP_RESP_get_status_string, response.get(), 0), Bytes{});
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), "a", -1), 1);
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), "bcd", 2), 1);

  const Bytes joined = got(TIME_STAMP_RESP_get_status_strings, response.get());
  EXPECT_EQ(to_hex(joined), "610a626300");
  for (const int index : {2, -1, 1000})
    EXPECT_EQ(got(TIME_STAMP_RESP_get_status_string, response.get(), index), Bytes{});
  EXPECT_EQ(take_errors(), Errors{});
}

// A too small area gives the needed length and 0, and no entry.
TEST(TimeStampResp, TooSmallAreas) {
  const Bytes token = ask_openssl_genconf("asn1=SEQUENCE:token\n" + data_token);
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  ASSERT_EQ(TIME_STAMP_RESP_add_status_string(response.get(), "abc", -1), 1);
  ASSERT_EQ(TIME_STAMP_RESP_set_token(response.get(), token.data(), std::ssize(token)), 1);
  const struct {
    const char* name;
    std::function<int(void*, int*)> getter;
  } cases[] = {
      {"encode", [&](void* d, int* l) { return TIME_STAMP_RESP_encode(response.get(), d, l); }},
      {"string", [&](void* d, int* l) { return TIME_STAMP_RESP_get_status_string(response.get(), d, l, 0); }},
      {"strings", [&](void* d, int* l) { return TIME_STAMP_RESP_get_status_strings(response.get(), d, l); }},
      {"token", [&](void* d, int* l) { return TIME_STAMP_RESP_get_token(response.get(), d, l); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int needed = 0;
    ASSERT_EQ(c.getter(nullptr, &needed), 1);
    ASSERT_GT(needed, 0);
    Bytes area(needed);
    int length = needed - 1;
    EXPECT_EQ(c.getter(area.data(), &length), 0);
    EXPECT_EQ(length, needed);
    EXPECT_EQ(area, Bytes(needed));
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST(TimeStampResp, RefusedInputsByNumber) {
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  const uint8_t bytes[] = {0x30, 0x00};
  int length = 0;
  const struct {
    const char* name;
    std::function<bool()> call;
    Errors last;
  } cases[] = {
      {"null response", [&] { return TIME_STAMP_RESP_set_status(nullptr, 0); }, {{80, 142, 100}}},
      {"null string",
       [&] { return TIME_STAMP_RESP_add_status_string(response.get(), nullptr, 1); },
       {{80, 143, 100}}},
      {"null bits", [&] { return TIME_STAMP_RESP_set_fail_info(nullptr, 1); }, {{80, 144, 100}}},
      {"negative token",
       [&] { return TIME_STAMP_RESP_set_token(response.get(), bytes, -1); },
       {{80, 145, 100}}},
      {"null token", [&] { return TIME_STAMP_RESP_set_token(response.get(), nullptr, 2); }, {{80, 145, 100}}},
      {"null length",
       [&] { return TIME_STAMP_RESP_encode(response.get(), nullptr, nullptr); },
       {{80, 146, 100}}},
      {"negative length", [&] { return TIME_STAMP_RESP_decode(bytes, -1) != nullptr; }, {{80, 147, 100}}},
      {"no status", [&] { return TIME_STAMP_RESP_decode(bytes, 2) != nullptr; }, {{80, 147, 4}}},
      {"empty", [&] { return TIME_STAMP_RESP_decode(bytes, 0) != nullptr; }, {{80, 147, 4}}},
      {"null status", [&] { return TIME_STAMP_RESP_get_status(response.get(), nullptr); }, {{80, 150, 100}}},
      {"null strings",
       [&] { return TIME_STAMP_RESP_get_status_strings(nullptr, nullptr, &length); },
       {{80, 189, 100}}},
      {"null string length",
       [&] { return TIME_STAMP_RESP_get_status_string(response.get(), nullptr, nullptr, 0); },
       {{80, 189, 100}}},
      {"null fail info",
       [&] { return TIME_STAMP_RESP_get_fail_info(response.get(), nullptr); },
       {{80, 152, 100}}},
      {"null token length",
       [&] { return TIME_STAMP_RESP_get_token(response.get(), nullptr, nullptr); },
       {{80, 153, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    take_errors();
    EXPECT_FALSE(c.call());
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(Errors{errors.back()}, c.last);
  }
}

}  // namespace
}  // namespace tarnwell
