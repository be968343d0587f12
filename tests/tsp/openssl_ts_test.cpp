// The time-stamp protocol (RFC 3161) both ways with the openssl command: our requests answered by
// `openssl ts -reply` from a GOST and an RSA authority, then decoded, read, printed and verified here; its
// queries answered here, and our responses and tokens, in the indefinite-length BER that we write, checked
// by `openssl ts -verify`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "frame/encoding/stream.h"
#include "pki/verify/error.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "tsp/imprint.h"
#include "tsp/print.h"
#include "tsp/request.h"
#include "tsp/response.h"
#include "tsp/support/answering.h"
#include "tsp/support/getters.h"
#include "tsp/support/openssl_tsa.h"
#include "tsp/token.h"
#include "tsp/verify.h"

namespace tarnwell {
namespace {

const std::string data = "Tarnwell, time-stamped";

/// The rest of the first line of `text` that starts with `label`; empty when there is none.
std::string field(const std::string& text, const std::string& label) {
  std::istringstream lines{text};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(label)) return line.substr(label.size());
  }
  return {};
}

/// The content octets (X.690, 8.3) of the non-negative INTEGER that the openssl command prints as "0x1F4" or
/// "2A": a first octet of 0x80 or more gets a 00 before it.
Bytes content_octets(std::string printed) {
  if (printed.starts_with("0x")) printed.erase(0, 2);
  if (printed.size() % 2 != 0) printed.insert(0, "0");
  Bytes octets = from_hex(printed);
  if (octets.empty() || octets[0] >= 0x80) octets.insert(octets.begin(), 0x00);
  return octets;
}

/// Octets in lower-case hexadecimal between colons, "01:a2".
std::string colon_hex(ByteView octets) {
  std::string text;
  for (const uint8_t octet : octets) {
    if (!text.empty()) text += ':';
    text += to_hex(ByteView{&octet, 1});
  }
  return text;
}

std::string name_of(const Bytes& certificate, const char* which) {
  std::string line =
      output_of(std::string{"openssl x509 -inform DER -noout -nameopt sep_comma_plus_space -"} + which,
                text_of(certificate));
  line.erase(0, line.find('=') + 1);
  line.pop_back();
  return line;
}

/// "Dec 29 18:33:05.167 2026 GMT", as libcrypto prints a GeneralizedTime, into `tm` (UTC) and the fraction's
/// digits.
std::tm time_of(const std::string& printed, std::string& fraction) {
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::tm time{};
  char month[4] = {};
  char rest[16] = {};
  EXPECT_EQ(std::sscanf(printed.c_str(), "%3s %d %d:%d:%d%15s %d", month, &time.tm_mday, &time.tm_hour,
                        &time.tm_min, &time.tm_sec, rest, &time.tm_year),
            7)
      << printed;
  time.tm_mon = static_cast<int>(months.find(month) / 3);
  time.tm_year -= 1900;
  fraction = rest[0] == '.' ? std::string{rest + 1} : std::string{};
  return time;
}

/// Whether `expected` appear in `text` as whole lines, in that order.
::testing::AssertionResult has_lines(const std::string& text, const std::vector<std::string>& expected) {
  std::istringstream lines{text};
  auto next = expected.begin();
  for (std::string line; next != expected.end() && std::getline(lines, line);) {
    if (line == *next) ++next;
  }
  if (next == expected.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line \"" << *next << "\" in order in\n" << text;
}

std::string printed(TIME_STAMP_RESP* response) {
  const Owned<BIO> stream = memory_stream();
  EXPECT_EQ(TIME_STAMP_RESP_print(stream.get(), response), 1);
  const Owned<BUFFER> text = buffer_of(*stream);
  return std::string{text->text()};
}

/// A trust that holds the authority's root and its CRL, as RFC 5280, 6.3 asks of the path. A signer that is
/// its own root stands on a path of one self-signed certificate, which path verification reports as error
/// 18 ("self-signed certificate"); its bit in the mask lets it pass.
Owned<VERIFY_CTX> trusting(const OpensslTsa& tsa) {
  Owned<VERIFY_CTX> context{VERIFY_CTX_new()};
  EXPECT_EQ(VERIFY_CTX_add_trusted_ca(context.get(), tsa.root_cert.get()), 1);
  EXPECT_EQ(VERIFY_CTX_add_crl(context.get(), tsa.crl.get()), 1);
  if (tsa.root == tsa.certificate) {
    EXPECT_EQ(VERIFY_CTX_set_flags(context.get(), ignore_bit(VerifyCode::depth_zero_self_signed_cert)), 1);
  }
  return context;
}

struct Authority {
  const char* name;
  OpensslTsa::Kind kind;
  const char* hash;           ///< Of our imprint.
  const char* digest_option;  ///< The same, for `openssl dgst`.
  const char* policy;         ///< That we ask for, or null for the authority's default.
  const char* signer_digest;  ///< The authority's.
};

const Authority authorities[] = {
    {"GOST", OpensslTsa::Kind::gost, "1.2.643.7.1.1.2.2", "-md_gost12_256", openssl_tsa_other_policy,
     "1.2.643.7.1.1.2.2"},
    {"RSA", OpensslTsa::Kind::rsa, "2.16.840.1.101.3.4.2.1", "-sha256", nullptr, "2.16.840.1.101.3.4.2.1"},
};

TEST(OpensslTs, AnswersOurRequest) {
  for (const Authority& a : authorities) {
    const OpensslTsa tsa{a.kind};

    const Owned<MESSAGE_IMPRINT> imprint{MESSAGE_IMPRINT_new()};
    ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), a.hash), 1) << a.name;
    ASSERT_EQ(MESSAGE_IMPRINT_update(imprint.get(), data.data(), std::ssize(data)), 1) << a.name;
    ASSERT_EQ(MESSAGE_IMPRINT_final(imprint.get()), 1) << a.name;
    const Bytes imprint_der = copied_out(MESSAGE_IMPRINT_encode, imprint.get());
    const Bytes hash = copied_out(MESSAGE_IMPRINT_get_hashed_message, imprint.get());
    EXPECT_EQ(hash, ask_gost_engine("dgst", std::string{a.digest_option} + " -binary", bytes_of(data)))
        << a.name;

    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    ASSERT_EQ(TIME_STAMP_REQ_set_message_imprint(request.get(), imprint_der.data(), std::ssize(imprint_der)),
              1);
    if (a.policy != nullptr) {
      ASSERT_EQ(TIME_STAMP_REQ_set_policy(request.get(), a.policy, -1), 1);
    }
    ASSERT_EQ(TIME_STAMP_REQ_use_nonce(request.get(), 64), 1);
    ASSERT_EQ(TIME_STAMP_REQ_set_cert_req(request.get(), 1), 1);
    const Bytes query = copied_out(TIME_STAMP_REQ_encode, request.get());
    const Bytes nonce = copied_out(TIME_STAMP_REQ_get_nonce, request.get());
    EXPECT_EQ(nonce, nonce_of_query(query)) << a.name;
    EXPECT_EQ(take_errors(), Errors{}) << a.name;

    // A genTime of a whole millisecond has no fraction (X.690, 11.7.3); the next one is asked for then.
    Bytes response;
    std::string text;
    for (int attempt = 0; attempt < 3 && field(text, "Time stamp: ").find('.') == std::string::npos;
         ++attempt) {
      response = tsa.reply(query);
      text = tsa.text_of_reply(response);
    }
    ASSERT_EQ(field(text, "Status: "), "Granted.") << text;
    const std::string time = field(text, "Time stamp: ");
    std::string fraction;
    const std::tm expected_time = time_of(time, fraction);
    ASSERT_FALSE(fraction.empty()) << text;

    const Owned<TIME_STAMP_RESP> decoded{TIME_STAMP_RESP_decode(response.data(), std::ssize(response))};
    ASSERT_TRUE(decoded) << a.name << ": " << ::testing::PrintToString(take_errors());
    int status = -1;
    EXPECT_EQ(TIME_STAMP_RESP_get_status(decoded.get(), &status), 1);
    EXPECT_EQ(status, 0) << a.name;
    TIME_STAMP_TOKEN* token = decoded->decoded_token.get();
    ASSERT_NE(token, nullptr) << a.name;

    const auto got = [&](auto getter) { return copied_out(getter, token); };
    const std::string policy = a.policy != nullptr ? a.policy : openssl_tsa_default_policy;
    EXPECT_EQ(text_of(got(TIME_STAMP_TOKEN_get_policy)), policy) << a.name;
    EXPECT_EQ(got(TIME_STAMP_TOKEN_get_message_imprint), imprint_der) << a.name;
    const Bytes serial = content_octets(field(text, "Serial number: "));
    EXPECT_EQ(got(TIME_STAMP_TOKEN_get_serial_number), serial) << a.name;
    EXPECT_EQ(text_of(got(TIME_STAMP_TOKEN_get_gen_time)), time) << a.name;
    const auto form = [&](int chosen) {
      return got([&](auto* t, void* to, int* length) {
        return TIME_STAMP_TOKEN_get_gen_time_ex(t, to, length, chosen);
      });
    };
    const Bytes broken_down = form(1);
    ASSERT_EQ(broken_down.size(), sizeof(std::tm)) << a.name;
    std::tm read{};
    std::copy(broken_down.begin(), broken_down.end(), reinterpret_cast<uint8_t*>(&read));
    EXPECT_EQ(
        std::vector<int>({read.tm_year, read.tm_mon, read.tm_mday, read.tm_hour, read.tm_min, read.tm_sec}),
        std::vector<int>({expected_time.tm_year, expected_time.tm_mon, expected_time.tm_mday,
                          expected_time.tm_hour, expected_time.tm_min, expected_time.tm_sec}))
        << a.name;
    // The GeneralizedTime itself, "YYYYMMDDhhmmss.fffZ" (RFC 3161, 2.4.2).
    std::ostringstream digits;
    digits << std::setfill('0') << std::setw(4) << expected_time.tm_year + 1900;
    for (const int part : {expected_time.tm_mon + 1, expected_time.tm_mday, expected_time.tm_hour,
                           expected_time.tm_min, expected_time.tm_sec}) {
      digits << std::setw(2) << part;
    }
    digits << '.' << fraction << 'Z';
    const std::string generalized = digits.str();
    Bytes gen_time_der{0x18, static_cast<uint8_t>(generalized.size())};
    gen_time_der.insert(gen_time_der.end(), generalized.begin(), generalized.end());
    EXPECT_EQ(form(2), gen_time_der) << a.name;

    int seconds = -1;
    int millis = -1;
    int micros = -1;
    EXPECT_EQ(TIME_STAMP_TOKEN_get_accuracy(token, &seconds, &millis, &micros), 1);
    EXPECT_EQ(std::vector<int>({seconds, millis, micros}), std::vector<int>({1, 500, 100})) << a.name;
    int ordering = -1;
    EXPECT_EQ(TIME_STAMP_TOKEN_get_ordering(token, &ordering), 1);
    EXPECT_NE(ordering, 0) << a.name;
    EXPECT_EQ(got(TIME_STAMP_TOKEN_get_nonce), nonce) << a.name;
    EXPECT_EQ(got(TIME_STAMP_TOKEN_get_nonce), content_octets(field(text, "Nonce: "))) << a.name;
    const std::string subject = name_of(tsa.certificate, "subject");
    EXPECT_EQ(text_of(got(TIME_STAMP_TOKEN_get_tsa)), subject) << a.name;
    EXPECT_EQ(text_of(got([](auto* t, void* to, int* length) {
                return TIME_STAMP_TOKEN_get_tsa_ex(t, to, length, 1);
              })),
              field(text, "TSA: DirName:"))
        << a.name;
    EXPECT_EQ(take_errors(), Errors{}) << a.name;

    // The layout of the printer, filled with the peer's values; 16 octets of the hash a line.
    std::string serial_of_signer =
        output_of("openssl x509 -inform DER -noout -serial", text_of(tsa.certificate));
    serial_of_signer = serial_of_signer.substr(serial_of_signer.find('=') + 1);
    serial_of_signer.pop_back();
    const std::string indent(20, ' ');
    const ByteView hash_view{hash};
    const std::vector<std::string> lines = {
        "Time-stamping response:",
        "    Status info:",
        "        Status: 0 (granted)",
        "    Time-stamp token:",
        "        TST info:",
        "            Version: 1",
        "            Policy: " + policy,
        "            Message imprint:",
        "                Hash algorithm: " + std::string{a.hash},
        "                Hashed message: ",
        indent + colon_hex(hash_view.first(16)) + ":",
        indent + colon_hex(hash_view.subspan(16)) + " ",
        "            Serial number: " + colon_hex(serial),
        "            Time: " + time,
        "            Accuracy: 1.500100 sec",
        "            Ordering: TRUE",
        "            Nonce: " + colon_hex(nonce),
        "            Time-stamping authority:",
        "                DirName: " + subject,
        // RFC 5652, 5.3: version 1 for a signer named by issuer and serial number.
        "        Signer info:",
        "            Version: 1",
        "            Issuer: " + name_of(tsa.certificate, "issuer"),
        "            Serial number: " + colon_hex(content_octets(serial_of_signer)),
        "            Digest algorithm: " + std::string{a.signer_digest},
    };
    EXPECT_TRUE(has_lines(printed(decoded.get()), lines)) << a.name;

    const Owned<VERIFY_CTX> context = trusting(tsa);
    EXPECT_EQ(TIME_STAMP_TOKEN_verify(token, request.get(), context.get()), 1) << a.name;
    EXPECT_EQ(take_errors(), Errors{}) << a.name;
  }
}

TEST(OpensslTs, VerifiesOurAnswersToItsQueries) {
  const OpensslTsa tsa{OpensslTsa::Kind::gost};
  // The nonce is 64 random bits, so half of them need a leading 00 octet to stay positive (X.690, 8.3.2):
  // queries go on until both forms have come, which takes more than 40 once in 2^39 runs.
  int padded = 0;
  int plain = 0;
  Bytes first_query;
  Answer last;
  for (int n = 0; n < 40 && (n < 4 || padded == 0 || plain == 0); ++n) {
    const Bytes query = tsa.query(bytes_of(data + std::to_string(n)));
    const Bytes nonce = nonce_of_query(query);
    ASSERT_FALSE(nonce.empty());
    ++(nonce[0] == 0x00 ? padded : plain);

    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_decode(query.data(), std::ssize(query))};
    ASSERT_TRUE(request) << ::testing::PrintToString(take_errors());
    EXPECT_EQ(copied_out(TIME_STAMP_REQ_get_nonce, request.get()), nonce);
    last = answer_here(tsa, request.get(), Bytes{static_cast<uint8_t>(n + 1)});
    EXPECT_EQ(take_errors(), Errors{}) << n;
    ASSERT_GE(last.token.size(), 2u);
    EXPECT_EQ(Bytes(last.token.begin(), last.token.begin() + 2), from_hex("3080"))  // X.690, 8.1.3.6
        << "indefinite length";

    EXPECT_EQ(field(tsa.verify(query, last.response), "Verification: "), "OK") << to_hex(nonce);
    EXPECT_EQ(field(tsa.verify(query, last.token, true), "Verification: "), "OK") << to_hex(nonce);
    if (n == 0) first_query = query;
  }
  EXPECT_GT(padded, 0);
  EXPECT_GT(plain, 0);
  // The last token answers its own query alone.
  EXPECT_EQ(field(tsa.verify(first_query, last.response), "Verification: "), "FAILED");
}

TEST(OpensslTs, AcceptsItsTokensWrittenInOurForm) {
  for (const OpensslTsa::Kind kind : {OpensslTsa::Kind::gost, OpensslTsa::Kind::rsa}) {
    const OpensslTsa tsa{kind};
    const Bytes query = tsa.query(bytes_of(data));
    const Bytes response = tsa.reply(query);
    const Owned<TIME_STAMP_RESP> decoded{TIME_STAMP_RESP_decode(response.data(), std::ssize(response))};
    ASSERT_TRUE(decoded && decoded->decoded_token) << ::testing::PrintToString(take_errors());
    TIME_STAMP_TOKEN* token = decoded->decoded_token.get();
    const Bytes ours = copied_out(TIME_STAMP_TOKEN_encode, token);
    ASSERT_GE(ours.size(), 2u);
    EXPECT_EQ(Bytes(ours.begin(), ours.begin() + 2), from_hex("3080"));
    EXPECT_EQ(std::search(response.begin(), response.end(), ours.begin(), ours.end()), response.end())
        << "not rewritten";

    EXPECT_EQ(field(tsa.verify(query, response_with(ours)), "Verification: "), "OK");
    EXPECT_EQ(field(tsa.verify(query, ours, true), "Verification: "), "OK");
    EXPECT_EQ(take_errors(), Errors{});
  }
}

}  // namespace
}  // namespace tarnwell
