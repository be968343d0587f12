/*
 * Holds the request functions against peers that work on their own: queries made and printed by
 * the openssl command, DER built from a configuration text, and libcrypto's integers. Requests are
 * decoded or filled by the setters, read through the getters and encoded again, and the octets are
 * compared. The tests share the error queue, the stored last error and the state of the random
 * generator, so each collects the entries it causes before it looks for new ones. Nonces get the
 * most attention, because their sign octets, their shortest form and their source all show in the
 * result.
 */
#include "tsp/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/error/state.h"
#include "keystore/random/pse_rand.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "support/scripted_random.h"
#include "tsp/imprint.h"
#include "tsp/integer.h"
#include "tsp/support/getters.h"

namespace tarnwell {
namespace {

using Entry = std::array<int, 3>;

// The library number that comes first in the error entries below, before the function and the
// reason.
constexpr int tsp = 80;

// An empty text gives empty Bytes, which is also what got returns here for a policy that is not
// set.
Bytes bytes_from(std::string_view text) { return {text.begin(), text.end()}; }

// A refused message gives an empty Owned; the reasons stay in the error queue for the test to
// collect.
Owned<TIME_STAMP_REQ> decoded(ByteView der) {
  return Owned<TIME_STAMP_REQ>{TIME_STAMP_REQ_decode(der.data(), static_cast<int>(der.size()))};
}

/// The imprint of `data` under the algorithm, as DER.
Bytes imprint_of(const char* algorithm, std::string_view data) {
  // The order is fixed: init chooses the digest, update takes the data, and final stores the hash,
  // without which there is nothing complete to encode.
  const Owned<MESSAGE_IMPRINT> imprint{MESSAGE_IMPRINT_new()};
  EXPECT_EQ(MESSAGE_IMPRINT_init(imprint.get(), algorithm), 1);
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint.get(), data.data(), static_cast<int>(data.size())), 1);
  EXPECT_EQ(MESSAGE_IMPRINT_final(imprint.get()), 1);
  return got(MESSAGE_IMPRINT_encode, imprint.get());
}

/// `openssl ts -query` of the data, with the gost engine loaded by the configuration so that its digests
/// are known while the command line is read.
class OpensslQueries {
 public:
  OpensslQueries()
      : configuration_{scratch_.write("engine.cnf",
                                      "openssl_conf = openssl_init\n[ openssl_init ]\nengines = engines\n"
                                      "[ engines ]\ngost = gost_engine\n[ gost_engine ]\n"
                                      "default_algorithms = ALL\n")} {}

  // The data goes in through standard input and the request comes back through standard output, so
  // only the configuration needs a file.
  Bytes query(const std::string& options, std::string_view data) const {
    return ask_gost_engine("ts", "-query -data /dev/stdin " + options + " -out /dev/stdout", bytes_of(data),
                           "OPENSSL_CONF=" + configuration_);
  }

  /// The value of the line "name: value" of `openssl ts -query -text` of a DER request.
  std::string field(ByteView request, const std::string& name) const {
    const Bytes text =
        ask_gost_engine("ts", "-query -in /dev/stdin -text", request, "OPENSSL_CONF=" + configuration_);
    const std::string lines{text.begin(), text.end()};
    // Takes the first place where the label stands, so the name has to be the complete label that
    // openssl prints.
    const size_t start = lines.find(name + ": ");
    // The returned text equals no expected value, and it names the missing field in the failure
    // message.
    if (start == std::string::npos) return "(no " + name + ")";
    // Skips the label and the two characters after it. For the line "Nonce: 0xABCDEF" the value
    // starts at 0x.
    const size_t value = start + name.size() + 2;
    // If the value ends the text without a line break, find gives npos and substr takes what is
    // left.
    return lines.substr(value, lines.find('\n', value) - value);
  }

 private:
  // Has to stay above the path: members are built in this order, and the path comes from writing
  // into this directory.
  ScratchDirectory scratch_;
  std::string configuration_;
};

/// A TimeStampReq of version 1 with the imprint sections and then `more` members (RFC 3161, 2.4.1).
Bytes generated_request(const std::string& oid, ByteView hash, const std::string& more = {}) {
  // The additional members go in before the [imprint] heading and so still belong to the [request]
  // section. Each has to end with a line break, as in "nonce = INTEGER:-1\n", or the heading would
  // run into its value.
  return ask_openssl_genconf(
      "asn1 = SEQUENCE:request\n[request]\nversion = INTEGER:1\nimprint = SEQUENCE:imprint\n" + more +
      "[imprint]\nalgorithm = SEQUENCE:algorithm\nhash = FORMAT:HEX,OCTETSTRING:" + to_hex(hash) +
      "\n[algorithm]\noid = OID:" + oid + "\n");
}

TEST(TimeStampRequest, DecodesAndReencodesQueriesOfTheOpensslCommand) {
  const OpensslQueries openssl;
  const struct {
    const char* option;
    const char* algorithm;
  } digests[] = {
      {"-sha256", "2.16.840.1.101.3.4.2.1"},
      {"-md_gost94", "1.2.643.2.2.9"},
      {"-md_gost12_256", "1.2.643.7.1.1.2.2"},
      {"-md_gost12_512", "1.2.643.7.1.1.2.3"},
  };
  // Half of the random 64-bit nonces have the top bit set, and so a leading zero octet.
  constexpr int queries = 32;
  // Counts the nonces that carry a leading zero octet, to show at the end that this case did
  // occur.
  int signed_octet = 0;
  for (int i = 0; i < queries; ++i) {
    // The 32 rounds give eight queries to each digest. Since -cert goes with even rounds, the
    // first and third digests ask for the certificate and the other two do not.
    const auto& digest = digests[i % std::size(digests)];
    SCOPED_TRACE(digest.option);
    const std::string data = "message " + std::to_string(i);
    const Bytes query = openssl.query(std::string{digest.option} + (i % 2 == 0 ? " -cert" : ""), data);
    const Owned<TIME_STAMP_REQ> request = decoded(query);
    ASSERT_NE(request, nullptr);

    int version = 0;
    // Starts at a value the getter does not give, so a call that left it alone would be noticed.
    int cert_req = -1;
    EXPECT_EQ(TIME_STAMP_REQ_get_version(request.get(), &version), 1);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(TIME_STAMP_REQ_get_cert_req(request.get(), &cert_req), 1);
    EXPECT_EQ(cert_req, i % 2 == 0 ? 1 : 0);
    EXPECT_EQ(got(TIME_STAMP_REQ_get_policy, request.get()), Bytes{});

    const Bytes nonce = got(TIME_STAMP_REQ_get_nonce, request.get());
    // Stops the test here, because front below needs at least one octet.
    ASSERT_FALSE(nonce.empty());
    signed_octet += nonce.front() == 0 ? 1 : 0;
    // openssl prints the number without a sign octet, so a leading 00 is taken off before the
    // comparison.
    Bytes magnitude{nonce.begin() + (nonce.front() == 0 ? 1 : 0), nonce.end()};
    EXPECT_EQ("0x" + to_hex(magnitude), [&] {
      std::string shown = openssl.field(query, "Nonce");
      // openssl prints capital digits and to_hex small ones; the x of the prefix is not changed by
      // this.
      for (char& c : shown) c = static_cast<char>(std::tolower(c));
      return shown;
    }());

    // Our imprint of the same data is the same, GOST R 34.11-94 in CryptoPro's order included; openssl
    // writes NULL parameters for SHA-256 too, which the comparison ignores.
    const Bytes ours = imprint_of(digest.algorithm, data);
    // Decoded inside a lambda so that the octets live through the call, and the result can still
    // be const.
    const Owned<MESSAGE_IMPRINT> theirs = [&] {
      const Bytes der = got(TIME_STAMP_REQ_get_message_imprint, request.get());
      return Owned<MESSAGE_IMPRINT>{MESSAGE_IMPRINT_decode(der.data(), static_cast<int>(der.size()))};
    }();
    const Owned<MESSAGE_IMPRINT> mine{MESSAGE_IMPRINT_decode(ours.data(), static_cast<int>(ours.size()))};
    EXPECT_EQ(MESSAGE_IMPRINT_cmp(mine.get(), theirs.get()), 0);

    // Compared octet by octet, so the NULL parameters that openssl wrote have to be kept as well.
    EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_encode, request.get())), to_hex(query));
  }
  // With even odds for each nonce, 32 of them without one leading zero octet would happen by
  // chance once in 2^32 runs.
  EXPECT_GT(signed_octet, 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TimeStampRequest, EncodesAsTheOpensslCommandDoes) {
  const OpensslQueries openssl;
  const std::string data = "abc";
  const Bytes imprint = imprint_of("1.2.643.7.1.1.2.2", data);
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};

  int length = 0;
  // A new request has no imprint yet, so even the question for the length is refused.
  EXPECT_EQ(TIME_STAMP_REQ_encode(request.get(), nullptr, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 124, 102}}));

  // Version and imprint alone, then with policy and certReq: GOST identifiers carry NULL on both sides.
  ASSERT_EQ(
      TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), static_cast<int>(imprint.size())), 1);
  EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_encode, request.get())),
            to_hex(openssl.query("-md_gost12_256 -no_nonce", data)));
  ASSERT_EQ(TIME_STAMP_REQ_set_policy(request.get(), "1.2.3.4.5", -1), 1);
  // A value other than 0 or 1, to show that anything non-zero is written as TRUE; openssl's own
  // output for -cert is the measure.
  ASSERT_EQ(TIME_STAMP_REQ_set_cert_req(request.get(), 7), 1);
  EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_encode, request.get())),
            to_hex(openssl.query("-md_gost12_256 -no_nonce -cert -tspolicy 1.2.3.4.5", data)));

  // openssl draws its own nonces, so it reads ours.
  const Bytes nonce = from_hex("0000ABCDEF");
  // The value is ABCDEF. The two leading zeros add nothing to it, and openssl must show the bare
  // number.
  ASSERT_EQ(TIME_STAMP_REQ_set_nonce(request.get(), nonce.data(), static_cast<int>(nonce.size())), 1);
  const Bytes der = got(TIME_STAMP_REQ_encode, request.get());
  EXPECT_EQ(openssl.field(der, "Nonce"), "0xABCDEF");
  EXPECT_EQ(openssl.field(der, "Policy OID"), "1.2.3.4.5");
  EXPECT_EQ(openssl.field(der, "Certificate required"), "yes");
  // Going back to 0 has to take effect on a request that already had TRUE.
  ASSERT_EQ(TIME_STAMP_REQ_set_cert_req(request.get(), 0), 1);
  EXPECT_EQ(openssl.field(got(TIME_STAMP_REQ_encode, request.get()), "Certificate required"), "no");

  // A too small area fails without an entry and tells the length.
  const Bytes without_cert_req = got(TIME_STAMP_REQ_encode, request.get());
  // One octet less than needed, the nearest size that must still fail.
  length = static_cast<int>(without_cert_req.size()) - 1;
  Bytes area(without_cert_req.size());
  EXPECT_EQ(TIME_STAMP_REQ_encode(request.get(), area.data(), &length), 0);
  // The caller can use the length it gets back to make an area that fits and call again.
  EXPECT_EQ(length, std::ssize(without_cert_req));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TimeStampRequest, NoncesAreContentOctetsOfTheirValue) {
  // The setter reads unsigned numbers and keeps the shortest form.
  const struct {
    // What the setter gets, as an unsigned number. 80 is 128 and gains a 00 so that it does not
    // read as negative, 000001 shrinks to 01, and zero keeps its single octet.
    const char* given;
    const char* octets;
  } set[] = {{"0080", "0080"}, {"000001", "01"}, {"80", "0080"},
             {"ff", "00ff"},   {"0100", "0100"}, {"00", "00"}};
  for (const auto& row : set) {
    SCOPED_TRACE(row.given);
    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    const Bytes given = from_hex(row.given);
    ASSERT_EQ(TIME_STAMP_REQ_set_nonce(request.get(), given.data(), static_cast<int>(given.size())), 1);
    EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_get_nonce, request.get())), row.octets);
  }

  // A decoded nonce may be negative (X.690, 8.3.3): its two's complement octets come back, and go out as
  // they came.
  const Bytes hash = from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 32 octets, as the decoder holds the length of the hash against the algorithm.
  const struct {
    // Values on both sides of where the length changes: -128 fits in the single octet 80, while
    // -129 needs ff7f and 128 needs 0080.
    const char* value;
    const char* octets;
  } read[] = {{"-128", "80"}, {"-1", "ff"}, {"-129", "ff7f"}, {"128", "0080"},
              {"127", "7f"},  {"0", "00"},  {"-256", "ff00"}, {"256", "0100"}};
  for (const auto& row : read) {
    SCOPED_TRACE(row.value);
    const Bytes der =
        generated_request("2.16.840.1.101.3.4.2.1", hash, std::string{"nonce = INTEGER:"} + row.value + "\n");
    const Owned<TIME_STAMP_REQ> request = decoded(der);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_get_nonce, request.get())), row.octets);
    EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_encode, request.get())), to_hex(der));
  }

  const Owned<TIME_STAMP_REQ> without{TIME_STAMP_REQ_new()};
  // No nonce reads as no octets, which tells it apart from a nonce of zero, whose octets are 00.
  EXPECT_EQ(got(TIME_STAMP_REQ_get_nonce, without.get()), Bytes{});
}

TEST(TimeStampRequest, IntegerOctetsAgreeWithLibcrypto) {
  // The values lie around the points where one more octet is needed, and the two ends of the
  // 64-bit range take all eight octets.
  for (const int64_t value :
       std::initializer_list<int64_t>{0, 1, 127, 128, 255, 256, 65535, -1, -127, -128, -129, -255, -256, -257,
                                      -65536, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(value);
    const Owned<ASN1_INTEGER> theirs{::ASN1_INTEGER_new()};
    ASSERT_EQ(::ASN1_INTEGER_set_int64(theirs.get(), value), 1);
    // The content octets of libcrypto's DER: after the tag and the one length octet.
    Bytes der(static_cast<size_t>(::i2d_ASN1_INTEGER(theirs.get(), nullptr)));
    // i2d moves the pointer it writes through, so it gets a copy and der still starts at the tag.
    uint8_t* out = der.data();
    ::i2d_ASN1_INTEGER(theirs.get(), &out);
    // Two is enough for each value here, since content of at most eight octets has its length in
    // one octet.
    const Bytes octets{der.begin() + 2, der.end()};

    EXPECT_EQ(to_hex(integer_octets(theirs.get())), to_hex(octets));
    const Owned<ASN1_INTEGER> ours = integer_from_octets(octets);
    ASSERT_NE(ours, nullptr);
    int64_t read = 0;
    EXPECT_EQ(::ASN1_INTEGER_get_int64(&read, ours.get()), 1);
    EXPECT_EQ(read, value);
    EXPECT_TRUE(integers_equal(ours.get(), theirs.get()));

    // Octets that repeat the sign are read as the same value.
    Bytes padded = octets;
    // One more sign octet turns 01 into 0001 and ff into ffff, neither of which changes the value.
    padded.insert(padded.begin(), value < 0 ? 0xFF : 0x00);
    EXPECT_TRUE(integers_equal(integer_from_octets(padded).get(), theirs.get()));
    // Going through the integer drops the repeated sign again, so the octets are back in their
    // shortest form.
    EXPECT_EQ(integer_octets(integer_from_octets(padded).get()), octets);
  }
  // Zero octets are no number, and a missing integer has no octets.
  EXPECT_EQ(integer_from_octets({}), nullptr);
  EXPECT_EQ(integer_octets(nullptr), Bytes{});
  const Owned<ASN1_INTEGER> one = integer_from_octets(from_hex("01"));
  // 01 and ff are 1 and -1, equal in magnitude, so the comparison must look at the sign too.
  EXPECT_FALSE(integers_equal(one.get(), integer_from_octets(from_hex("ff")).get()));
  EXPECT_FALSE(integers_equal(one.get(), nullptr));
}

/// The bytes of a drawn nonce of `count` fallback bytes: the leading zeros that the INTEGER dropped come
/// back.
Bytes fallback_bytes_of(const TIME_STAMP_REQ* request, size_t count) {
  const Bytes octets = got(TIME_STAMP_REQ_get_nonce, request);
  // A view into octets, which therefore has to outlive it.
  ByteView magnitude = octets;
  while (!magnitude.empty() && magnitude.front() == 0) magnitude = magnitude.subspan(1);
  EXPECT_LE(magnitude.size(), count);
  // The smaller of the two sizes is subtracted because the check above does not stop the function,
  // and a magnitude longer than count would wrap the unsigned difference. With a count of 8 and
  // six octets left, two zeros come back.
  Bytes bytes(count - std::min(count, magnitude.size()), 0);
  bytes.insert(bytes.end(), magnitude.begin(), magnitude.end());
  return bytes;
}

/// The states of x * 22695477 + 1 mod 2^32 whose bits 16 to 23 give `bytes`, one after another.
std::vector<uint32_t> congruential_states_giving(ByteView bytes) {
  // Tries each possible start for the first byte and keeps those that also give all the later
  // ones. The input must not be empty, as the first byte is read without a check.
  std::vector<uint32_t> found;
  // Counts through the 24 unknown bits: the upper eight of rest become the top byte of the state,
  // and the lower sixteen stay at the bottom.
  for (uint32_t rest = 0; rest < (1U << 24); ++rest) {
    // The first state has the first byte in bits 16 to 23; the other 24 bits are unknown.
    uint32_t state = (rest >> 16) << 24 | uint32_t{bytes[0]} << 16 | (rest & 0xFFFFU);
    bool gives = true;
    for (size_t i = 1; i < bytes.size() && gives; ++i) {
      // Unsigned 32-bit arithmetic wraps at 2^32, which is the modulus of the sequence, so no
      // remainder has to be taken.
      state = state * 22695477U + 1U;
      gives = static_cast<uint8_t>(state >> 16) == bytes[i];
    }
    // This is the state after the last byte, not the one tried at the start. The multiplier is
    // odd, so different starts end in different states and the number found is the same either
    // way.
    if (gives) found.push_back(state);
  }
  return found;
}

TEST(TimeStampRequest, FallsBackToOneCongruentialSequence) {
  // The fallback is used only while no generator is open, so the test means nothing otherwise.
  ASSERT_EQ(PSE_rand_inited(), 0);
  // Sizes are held to 64..256 bits, and the fallback gives whole bytes of them.
  const struct {
    // What is asked for and how many bytes it gives: 0 and -5 are raised to 64 bits, 1000 is
    // lowered to 256, and 100 bits give 12 whole bytes with four bits left out.
    int bits;
    size_t bytes;
  } rows[] = {{0, 8}, {-5, 8}, {64, 8}, {100, 12}, {255, 31}, {256, 32}, {1000, 32}};
  // Collects the bytes of all rows in the order of drawing, 131 in all, since the check below is
  // about one sequence across the calls.
  Bytes drawn;
  for (const auto& row : rows) {
    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    // Cleared first, so that the value found after the call comes from the call itself.
    ERR_set_last_error(LastError::none);
    ASSERT_EQ(TIME_STAMP_REQ_use_nonce(request.get(), row.bits), 1);
    // The question for a real generator leaves its answer, and no entry.
    EXPECT_EQ(last_error(), 4);
    EXPECT_EQ(take_errors(), Errors{});
    const Bytes bytes = fallback_bytes_of(request.get(), row.bytes);
    drawn.insert(drawn.end(), bytes.begin(), bytes.end());
  }
  // All the bytes continue one sequence, whatever state it was in when the first was drawn. Carries run
  // upwards only, so the top byte of a state never reaches the bytes: one state in 2^24, in 256 forms.
  EXPECT_EQ(congruential_states_giving(drawn).size(), 256U);
}

TEST(TimeStampRequest, DrawsNoncesOfExactlyTheBitsFromARealGenerator) {
  const struct {
    // The generator gives ones only, so the octets show the width. For 100 bits the top octet is
    // cut to 0f and needs no sign octet; 64 and 256 bits fill their top octet and get a 00 in
    // front.
    int bits;
    const char* octets;
  } rows[] = {
      {0, "00ffffffffffffffff"},
      {100, "0fffffffffffffffffffffffff"},
      {1000, "00ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bits);
    // 32 octets are enough for the largest nonce of 256 bits. The object is made anew for each
    // row, and the next line checks that it is seen as the generator.
    const ScriptedRandom generator{Bytes(32, 0xFF)};
    ASSERT_EQ(PSE_rand_inited(), 1);
    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    ASSERT_EQ(TIME_STAMP_REQ_use_nonce(request.get(), row.bits), 1);
    EXPECT_EQ(to_hex(got(TIME_STAMP_REQ_get_nonce, request.get())), row.octets);
  }
  // Seven octets cannot fill 64 bits. The call then fails and does not turn to the fallback
  // sequence, which is for the case without a generator.
  const ScriptedRandom short_generator{Bytes(7)};
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  EXPECT_EQ(TIME_STAMP_REQ_use_nonce(request.get(), 64), 0);
  EXPECT_EQ(take_errors().back(), (Entry{tsp, 188, 69}));
}

TEST(TimeStampRequest, DecodingReportsWhyItFailed) {
  const Bytes sha256 = from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const Bytes good = generated_request("2.16.840.1.101.3.4.2.1", sha256);
  const struct {
    const char* what;
    Bytes der;
    int last_error;  ///< -1: not checked.
    // The newest entry expected; a decoder below may have left others before it.
    Entry entry;
  } rows[] = {
      {"not a SEQUENCE", from_hex("0500"), 20, {tsp, 125, 4}},
      {"cut short", Bytes(good.begin(), good.end() - 1), 20, {tsp, 125, 4}},
      {"version 2",
       ask_openssl_genconf(
           "asn1 = SEQUENCE:request\n[request]\nversion = INTEGER:2\nimprint = SEQUENCE:imprint\n"
           "[imprint]\nalgorithm = SEQUENCE:algorithm\nhash = FORMAT:HEX,OCTETSTRING:" +
           to_hex(sha256) + "\n[algorithm]\noid = OID:2.16.840.1.101.3.4.2.1\n"),
       20,
       {tsp, 125, 4}},
      {"unregistered hash", generated_request("1.2.3.4.5.6", sha256), 9, {tsp, 125, 101}},
      {"registered but no digest", generated_request("1.2.840.113549.1.1.1", sha256), 9, {tsp, 125, 101}},
      {"short hash", generated_request("2.16.840.1.101.3.4.2.1", Bytes(20, 1)), -1, {tsp, 125, 103}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(decoded(row.der), nullptr);
    if (row.last_error >= 0) {
      // The rows store either 20 or 9: the first for input that does not parse as a request of
      // version 1, the second for an algorithm that is not a known digest.
      EXPECT_EQ(last_error(), row.last_error);
    }
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), row.entry);
  }

  // A last error already stored stays.
  ERR_set_last_error(LastError::key_mismatch);
  EXPECT_EQ(decoded(rows[0].der), nullptr);
  EXPECT_EQ(last_error(), 19);
  take_errors();

  // Any registered digest will do, not only those an imprint is made with.
  const Owned<TIME_STAMP_REQ> ripemd = decoded(generated_request("1.3.36.3.2.1", Bytes(20, 1)));
  EXPECT_NE(ripemd, nullptr);
  // The octets are good and just the length is wrong, so the refusal comes from the arguments,
  // with an entry of its own reason.
  EXPECT_EQ(TIME_STAMP_REQ_decode(good.data(), -1), nullptr);
  EXPECT_EQ(TIME_STAMP_REQ_decode(nullptr, 0), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 125, 100}, {tsp, 125, 100}}));
}

TEST(TimeStampRequest, SetsAndGetsThePolicy) {
  // One request serves all rows, so each policy replaces the one before. The refused name at the
  // end leaves none: the getter then gives nothing, not the policy of the row above.
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  const struct {
    const char* policy;
    int length;
    const char* dotted;  ///< Null: refused.
  } rows[] = {
      {"1.2.3.4.5", -1, "1.2.3.4.5"},           {"1.2.3.4.5", 7, "1.2.3.4"},
      {"SHA256", -1, "2.16.840.1.101.3.4.2.1"}, {"CryptoPro-GostR3411-94", -1, "1.2.643.2.2.9"},
      {"no such policy", -1, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.policy);
    EXPECT_EQ(TIME_STAMP_REQ_set_policy(request.get(), row.policy, row.length),
              row.dotted != nullptr ? 1 : 0);
    EXPECT_EQ(got(TIME_STAMP_REQ_get_policy, request.get()),
              bytes_from(row.dotted != nullptr ? row.dotted : ""));
  }
  EXPECT_EQ(take_errors(), (Errors{{tsp, 121, 80}}));

  // The policy getter reports nothing.
  ASSERT_EQ(TIME_STAMP_REQ_set_policy(request.get(), "1.2.3.4.5", -1), 1);
  // One less than the nine characters of the policy. The length that comes back is 9, so no
  // terminating null is counted.
  int length = 8;
  char area[8];
  EXPECT_EQ(TIME_STAMP_REQ_get_policy(request.get(), area, &length), 0);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(TIME_STAMP_REQ_get_policy(nullptr, area, &length), 0);
  EXPECT_EQ(TIME_STAMP_REQ_get_policy(request.get(), area, nullptr), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TimeStampRequest, RefusesMissingArgumentsAndBadImprints) {
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  const Bytes imprint = imprint_of("1.3.14.3.2.26", "abc");
  ASSERT_EQ(
      TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), static_cast<int>(imprint.size())), 1);
  // Five octets are not a whole imprint. The one set before is gone after this, which the refused
  // getter below shows.
  EXPECT_EQ(TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), 5), 0);
  EXPECT_EQ(take_errors().back(), (Entry{tsp, 120, 80}));
  int length = 0;
  EXPECT_EQ(TIME_STAMP_REQ_get_message_imprint(request.get(), nullptr, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 137, 102}}));

  // Set once more, since the rest of the test needs a request with an imprint.
  ASSERT_EQ(
      TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), static_cast<int>(imprint.size())), 1);
  length = 3;
  Bytes area(3);
  // As with encoding, the needed length comes back, but this getter also leaves an entry.
  EXPECT_EQ(TIME_STAMP_REQ_get_message_imprint(request.get(), area.data(), &length), 0);
  EXPECT_EQ(length, std::ssize(imprint));
  EXPECT_EQ(take_errors(), (Errors{{tsp, 137, 80}}));

  const uint8_t byte = 1;
  int value = 0;
  const struct {
    // The calls run while the table is being filled, from top to bottom, so their entries lie in
    // the queue in the order of the rows.
    int result;
    int function;
  } rows[] = {
      {TIME_STAMP_REQ_set_policy(nullptr, "1.2.3", -1), 121},
      {TIME_STAMP_REQ_set_policy(request.get(), nullptr, -1), 121},
      {TIME_STAMP_REQ_set_message_imprint(nullptr, imprint.data(), 1), 120},
      {TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), -1), 120},
      {TIME_STAMP_REQ_set_nonce(nullptr, &byte, 1), 122},
      {TIME_STAMP_REQ_set_nonce(request.get(), nullptr, 1), 122},
      {TIME_STAMP_REQ_set_nonce(request.get(), &byte, -1), 122},
      {TIME_STAMP_REQ_use_nonce(nullptr, 64), 188},
      {TIME_STAMP_REQ_set_cert_req(nullptr, 1), 123},
      {TIME_STAMP_REQ_encode(request.get(), nullptr, nullptr), 124},
      {TIME_STAMP_REQ_get_version(nullptr, &value), 126},
      {TIME_STAMP_REQ_get_version(request.get(), nullptr), 126},
      {TIME_STAMP_REQ_get_message_imprint(nullptr, nullptr, &length), 137},
      {TIME_STAMP_REQ_get_nonce(request.get(), nullptr, nullptr), 139},
      {TIME_STAMP_REQ_get_cert_req(nullptr, &value), 140},
  };
  Errors expected;
  for (const auto& row : rows) {
    EXPECT_EQ(row.result, 0);
    // The reason is the same for all rows; only the function differs, so a function reporting
    // under a wrong number is found.
    expected.push_back({tsp, row.function, 100});
  }
  EXPECT_EQ(take_errors(), expected);
  // A refused argument leaves the imprint that was set.
  EXPECT_EQ(got(TIME_STAMP_REQ_get_message_imprint, request.get()), imprint);
}

TEST(TimeStampRequest, ReadsTheVersionWhole) {
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  const struct {
    // Leading zeros do not matter, 7fffffff is the largest int, and 0100000001 does not fit.
    const char* octets;
    int result;
    int version;
  } rows[] = {{"01", 1, 1}, {"000001", 1, 1}, {"7fffffff", 1, INT32_MAX}, {"0100000001", 0, -7}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.octets);
    // Set directly, because the decoder accepts version 1 only and the larger values would not get
    // past it.
    request->version = integer_from_octets(from_hex(row.octets));
    // A value that no row sets, so the last row can show that a failed call leaves the caller's
    // variable as it was.
    int version = -7;
    EXPECT_EQ(TIME_STAMP_REQ_get_version(request.get(), &version), row.result);
    EXPECT_EQ(version, row.version);
  }
  // 2^32 + 1 does not narrow to 1.
  EXPECT_EQ(take_errors(), (Errors{{tsp, 126, 13}}));
  // A version that is absent is reported with another reason than one that is too large.
  request->version.reset();
  int version = 0;
  EXPECT_EQ(TIME_STAMP_REQ_get_version(request.get(), &version), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 126, 102}}));
}

}  // namespace
}  // namespace tarnwell
