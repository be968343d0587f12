/*
 * Checks the TARN_Digest functions against published GOST R 34.11-94 and Streebog answers, then
 * their reported lengths, controls, order of calls and refusals. The known-answer tests go through
 * digest_of(), which initialises the object, feeds it in pieces and finishes it side by side with
 * a clone. An object takes data from Init until Final and then needs another Init; a changed S-box
 * also waits for Init. Refused calls are judged by their return value and the exact errors they
 * queue.
 */
#include "api/digest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "api/owned.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// The digest of `message` in ragged pieces, with a clone taken halfway that must finish the same.
std::string digest_of(TARN_DIGEST* digest, ByteView message, TestRandom& random) {
  EXPECT_TRUE(TARN_DigestInit(digest));
  // The half rounds down, so a 1-byte message has an empty head and the clone is taken right after
  // Init.
  const ByteView head = message.first(message.size() / 2);
  for (const Piece piece : random.split(head.size())) {
    EXPECT_TRUE(TARN_DigestUpdate(digest, &head[piece.offset], static_cast<int>(piece.length)));
  }
  const Owned<TARN_DIGEST> twin{TARN_DigestClone(digest)};
  EXPECT_TRUE(twin);
  std::string values[2];
  // The original is updated and finished before the clone gets its tail, so a clone that shared
  // state with it would be refused or give another value.
  for (TARN_DIGEST* each : {digest, twin.get()}) {
    const ByteView tail = message.subspan(head.size());
    // An empty view may hold a null pointer, which Update refuses even with a length of 0.
    if (!tail.empty()) {
      EXPECT_TRUE(TARN_DigestUpdate(each, tail.data(), static_cast<int>(tail.size())));
    }
    Bytes value(TARN_DigestGetDigestLength(each));
    int length = 0;
    EXPECT_TRUE(TARN_DigestFinal(each, value.data(), &length));
    EXPECT_EQ(length, std::ssize(value));
    values[each == digest ? 0 : 1] = to_hex(value);
  }
  // Callers compare just the original's value, so this check is what ties the clone to the
  // published answer.
  EXPECT_EQ(values[0], values[1]) << "the clone went its own way";
  return values[0];
}

// Reverses whole bytes, not hex digits: "0123" becomes "2301".
std::string reversed(std::string_view hex) {
  Bytes bytes = from_hex(hex);
  std::ranges::reverse(bytes);
  return to_hex(bytes);
}

// Long published messages are stored as a unit and a count: a 2-byte unit with a repeat of 3 gives
// 6 bytes. Without a count the unit is taken once.
Bytes message_of(const KnownAnswer& answer) {
  const Bytes unit = answer.bytes("message");
  Bytes message;
  for (int i = answer.has("repeat") ? answer.number("repeat") : 1; i > 0; --i) {
    message.insert(message.end(), unit.begin(), unit.end());
  }
  return message;
}

/// How one S-box of GOST R 34.11-94 is reached: an id, the S-box set by Ctrl or 0, and whether the id
/// reverses the published order and hashes a zero block for the empty message.
struct Route {
  std::string_view sbox;
  int algorithm;
  int ctrl_sbox;
  bool reverses;
};

// Each S-box is reached once in the published order and once reversed. The order belongs to the id
// and not to the S-box: the CryptoPro id with the test S-box set by Ctrl still doesn't reverse.
constexpr Route routes[] = {
    {"hash-cryptopro", TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, 0, false},
    {"hash-cryptopro", TARN_DIGEST_GOSTR3411_94, TARN_HASH_SBOX_CRYPTOPRO, true},
    {"hash-test", TARN_DIGEST_GOSTR3411_94_TEST, 0, true},
    {"hash-test", TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, TARN_HASH_SBOX_TEST, false},
};

std::string empty_with_zero_block(std::string_view sbox) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", "gost94-empty-with-zero-block")) {
    if (answer.text("sbox") == sbox) return to_hex(answer.bytes("digest"));
  }
  // ASSERT macros can't be used in a function that returns a value. The failure is recorded, and
  // the empty string returned can't match a digest either.
  ADD_FAILURE() << "no answer for " << sbox;
  return {};
}

TEST(Digest, Gost94MatchesThePublishedAnswersByEveryRoute) {
  TestRandom random;
  for (const KnownAnswer& answer : known_answers("hashes.txt", "gost94")) {
    SCOPED_TRACE(answer.where);
    const Bytes message = message_of(answer);
    for (const Route& route : routes) {
      // An answer is tried only by the routes that lead to its S-box.
      if (answer.text("sbox") != route.sbox) continue;
      SCOPED_TRACE(route.algorithm);
      const Owned<TARN_DIGEST> digest{TARN_DigestNew(route.algorithm)};
      ASSERT_TRUE(digest);
      if (route.ctrl_sbox != 0) {
        ASSERT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_SET_SBOX, route.ctrl_sbox), route.ctrl_sbox);
      }
      std::string expected = to_hex(answer.bytes("digest"));
      if (route.reverses) {
        // For the empty message the reversing ids hash a block of zeros, so another published
        // value replaces the expected one before the bytes are turned round.
        expected = reversed(message.empty() ? empty_with_zero_block(route.sbox) : expected);
      }
      EXPECT_EQ(digest_of(digest.get(), message, random), expected);

      // The toggle reverses the output once more.
      ASSERT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_TOGGLE_REVERSAL, 0), 1);
      // digest_of() calls Init again, so the toggle has to outlast it. For a route that reverses
      // already, this brings back the published order.
      EXPECT_EQ(digest_of(digest.get(), message, random), reversed(expected));
      ASSERT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_TOGGLE_REVERSAL, 0), 0);
      EXPECT_EQ(digest_of(digest.get(), message, random), expected) << "toggled twice";
    }
  }
}

TEST(Digest, StreebogMatchesThePublishedAnswers) {
  TestRandom random;
  for (const KnownAnswer& answer : known_answers("hashes.txt", "streebog")) {
    SCOPED_TRACE(answer.where);
    // One message serves both digest sizes, with the field name picking the answer to compare.
    for (const auto& [algorithm, field] : {std::pair{TARN_DIGEST_STREEBOG_256, "digest256"},
                                           std::pair{TARN_DIGEST_STREEBOG_512, "digest512"}}) {
      const Owned<TARN_DIGEST> digest{TARN_DigestNew(algorithm)};
      ASSERT_TRUE(digest);
      EXPECT_EQ(digest_of(digest.get(), answer.bytes("message"), random), to_hex(answer.bytes(field)));
    }
  }
}

TEST(Digest, ReportsTheLengthsOfItsMethod) {
  struct Case {
    int algorithm;
    int block;
    int digest;
    int sbox;
  };
  // The block length is that of the hash function's input, 32 or 64 bytes, and needn't equal the
  // digest length: Streebog-256 takes 64 and gives 32. Streebog answers 0 for the S-box.
  for (const Case& each :
       {Case{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, 32, 32, TARN_HASH_SBOX_CRYPTOPRO},
        Case{TARN_DIGEST_GOSTR3411_94, 32, 32, TARN_HASH_SBOX_DEFAULT},
        Case{TARN_DIGEST_GOSTR3411_94_TEST, 32, 32, TARN_HASH_SBOX_TEST},
        Case{TARN_DIGEST_STREEBOG_256, 64, 32, 0}, Case{TARN_DIGEST_STREEBOG_512, 64, 64, 0}}) {
    SCOPED_TRACE(each.algorithm);
    const Owned<TARN_DIGEST> digest{TARN_DigestNew(each.algorithm)};
    ASSERT_TRUE(digest);
    EXPECT_EQ(TARN_DigestGetBlockLength(digest.get()), each.block);
    EXPECT_EQ(TARN_DigestGetDigestLength(digest.get()), each.digest);
    EXPECT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_GET_SBOX, 0), each.sbox);
  }
  EXPECT_TRUE(take_errors().empty());
}

TEST(Digest, RefusesUnknownIdsAndBadControls) {
  EXPECT_FALSE(TARN_DigestNew(TARN_DIGEST_STREEBOG_512 + 1));
  EXPECT_EQ(last_error(), TARN_ERROR_UNSUPPORTED);
  EXPECT_EQ(take_errors(), (Errors{{89, 120, 16}}));

  const Owned<TARN_DIGEST> digest{TARN_DigestNew(TARN_DIGEST_GOSTR3411_94_TEST)};
  ASSERT_TRUE(digest);
  using Control = std::pair<int, int>;
  // Two S-box values that are refused and two control codes that don't exist give the same answer:
  // -1, one error and a bad-argument last error.
  for (const auto& [code, value] : {Control{TARN_DIGEST_SET_SBOX, 20}, Control{TARN_DIGEST_SET_SBOX, 24},
                                    Control{3, 0}, Control{-1, 0}}) {
    SCOPED_TRACE(testing::Message() << code << ", " << value);
    EXPECT_EQ(TARN_DigestCtrl(digest.get(), code, value), -1);
    EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
    EXPECT_EQ(take_errors(), (Errors{{89, 122, 13}}));
  }
  // The refused values have left the S-box as it was.
  EXPECT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_GET_SBOX, 0), TARN_HASH_SBOX_TEST);
  // The answer is the state of the toggle, not the final byte order: this id reverses by itself,
  // yet the first toggle gives 1. The value passed, here 0 and then 7, plays no part.
  EXPECT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_TOGGLE_REVERSAL, 0), 1);
  EXPECT_EQ(TARN_DigestCtrl(digest.get(), TARN_DIGEST_TOGGLE_REVERSAL, 7), 0);
}

TEST(Digest, TheSboxSetByCtrlTakesEffectAtInit) {
  const Bytes message = from_hex("6162636465666768696a6b6c6d6e6f707172737475767778797a");
  TestRandom random;
  const Owned<TARN_DIGEST> own{TARN_DigestNew(TARN_DIGEST_GOSTR3411_94)};
  const Owned<TARN_DIGEST> test{TARN_DigestNew(TARN_DIGEST_GOSTR3411_94_TEST)};
  ASSERT_TRUE(own && test);
  const std::string with_own = digest_of(own.get(), message, random);
  const std::string with_test = digest_of(test.get(), message, random);
  // If the two S-boxes gave the same digest, the checks below could not tell which one was used.
  EXPECT_NE(with_own, with_test);

  ASSERT_TRUE(TARN_DigestInit(test.get()));
  // Set between Init and Update, when the running hash has already taken its S-box; the digest
  // must still be that of the test S-box.
  ASSERT_EQ(TARN_DigestCtrl(test.get(), TARN_DIGEST_SET_SBOX, TARN_HASH_SBOX_DEFAULT),
            TARN_HASH_SBOX_DEFAULT);
  ASSERT_TRUE(TARN_DigestUpdate(test.get(), message.data(), static_cast<int>(message.size())));
  Bytes value(32);
  int length = 0;
  ASSERT_TRUE(TARN_DigestFinal(test.get(), value.data(), &length));
  EXPECT_EQ(to_hex(value), with_test) << "a running hash changed its S-box";
  // digest_of() starts with Init, which now picks up the new S-box. Both ids reverse the output,
  // so the two objects agree completely.
  EXPECT_EQ(digest_of(test.get(), message, random), with_own);
}

/// Update and Final, each as it fails or not.
struct Step {
  const char* name;
  int (*run)(TARN_DIGEST* digest);
};

int update_one(TARN_DIGEST* digest) { return TARN_DigestUpdate(digest, "a", 1); }
int final_one(TARN_DIGEST* digest) {
  // Room for the longest digest, the 64 bytes of Streebog-512.
  uint8_t value[64];
  int length = 0;
  return TARN_DigestFinal(digest, value, &length);
}
constexpr Step steps[] = {{"Update", update_one}, {"Final", final_one}};
// Runs parallel to the steps above: entry i is the function code that step i puts in its error,
// 123 for Update and 125 for Final.
constexpr int step_codes[] = {123, 125};

TEST(Digest, TakesNothingBeforeInitNorAfterFinal) {
  for (const int algorithm : {TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, TARN_DIGEST_GOSTR3411_94,
                              TARN_DIGEST_STREEBOG_256, TARN_DIGEST_STREEBOG_512}) {
    SCOPED_TRACE(algorithm);
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(steps[i].name);
      // A new object for each step, since one that the previous step had initialised would no
      // longer test the state before Init.
      const Owned<TARN_DIGEST> digest{TARN_DigestNew(algorithm)};
      ASSERT_TRUE(digest);
      EXPECT_FALSE(steps[i].run(digest.get())) << "before Init";
      // There is no running hash to copy yet, so the clone is refused with the same reason as the
      // step.
      EXPECT_FALSE(TARN_DigestClone(digest.get()));
      EXPECT_EQ(take_errors(), (Errors{{89, step_codes[i], 12}, {89, 129, 12}}));

      ASSERT_TRUE(TARN_DigestInit(digest.get()));
      ASSERT_TRUE(update_one(digest.get()));
      // Final ends the hash: it can't be extended or finished a second time without another Init.
      ASSERT_TRUE(final_one(digest.get()));
      EXPECT_FALSE(steps[i].run(digest.get())) << "after Final";
      EXPECT_EQ(take_errors(), (Errors{{89, step_codes[i], 12}}));
    }
  }
}

TEST(Digest, AnotherInitStartsAfresh) {
  const Bytes message = TestRandom{}.bytes(100);
  for (const int algorithm : {TARN_DIGEST_GOSTR3411_94, TARN_DIGEST_STREEBOG_256}) {
    SCOPED_TRACE(algorithm);
    const Owned<TARN_DIGEST> digest{TARN_DigestNew(algorithm)};
    ASSERT_TRUE(digest);
    std::string values[3];
    // Round 0 gives the reference. Round 1 shows that Reset drops data already taken in, and round
    // 2 that Init starts cleanly after an earlier Final.
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(TARN_DigestInit(digest.get()));
      if (round == 1) {  // Junk, then Reset.
        ASSERT_TRUE(TARN_DigestUpdate(digest.get(), "junk", 4));
        ASSERT_TRUE(TARN_DigestReset(digest.get()));
      }
      ASSERT_TRUE(TARN_DigestUpdate(digest.get(), message.data(), static_cast<int>(message.size())));
      Bytes bytes(TARN_DigestGetDigestLength(digest.get()));
      int length = 0;
      ASSERT_TRUE(TARN_DigestFinal(digest.get(), bytes.data(), &length));
      values[round] = to_hex(bytes);
    }
    EXPECT_EQ(values[1], values[0]);
    EXPECT_EQ(values[2], values[0]);
  }
}

TEST(Digest, RefusesBadArguments) {
  const Owned<TARN_DIGEST> digest{TARN_DigestNew(TARN_DIGEST_STREEBOG_256)};
  ASSERT_TRUE(digest && TARN_DigestInit(digest.get()));
  const uint8_t byte = 0;
  // A length of 0 is fine with a real pointer, but a null one is refused whatever the length. The
  // cipher's update differs here, as it accepts null with 0.
  EXPECT_TRUE(TARN_DigestUpdate(digest.get(), &byte, 0));
  EXPECT_FALSE(TARN_DigestUpdate(digest.get(), nullptr, 0));
  EXPECT_FALSE(TARN_DigestUpdate(digest.get(), nullptr, 1));
  EXPECT_EQ(take_errors(), (Errors{{89, 123, 13}, {89, 123, 13}}));
  EXPECT_FALSE(TARN_DigestUpdate(digest.get(), &byte, -1));
  EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(take_errors(), (Errors{{89, 123, 13}}));

  uint8_t value[32];
  int length = 0;
  EXPECT_FALSE(TARN_DigestFinal(digest.get(), nullptr, &length));
  EXPECT_FALSE(TARN_DigestFinal(digest.get(), value, nullptr));
  EXPECT_EQ(take_errors(), (Errors{{89, 125, 13}, {89, 125, 13}}));
  // The refusals left the running hash alone: it is still that of the empty message.
  ASSERT_TRUE(TARN_DigestFinal(digest.get(), value, &length));
  EXPECT_EQ(to_hex(ByteView{value}), "3f539a213e97c802cc229d474c6aa32a825a360b2a933a949fd925208d9ce1bb");
}

TEST(Digest, RefusesNullAndForeignHandles) {
  struct Call {
    int code;
    // Returns 0 when the call is refused as it should be, whatever the function's own failure
    // value.
    int (*run)(TARN_DIGEST* digest);
  };
  // Functions that fail with -1 have 1 added and the clone's pointer is turned into 0 or 1, so
  // that one comparison suits the whole table. Init and Reset report the same function code.
  const Call calls[] = {
      {121, TARN_DigestInit},
      {121, TARN_DigestReset},
      {122, [](TARN_DIGEST* digest) { return TARN_DigestCtrl(digest, TARN_DIGEST_GET_SBOX, 0) + 1; }},
      {123, update_one},
      {125, final_one},
      {127, [](TARN_DIGEST* digest) { return TARN_DigestGetBlockLength(digest) + 1; }},
      {128, [](TARN_DIGEST* digest) { return TARN_DigestGetDigestLength(digest) + 1; }},
      {129, [](TARN_DIGEST* digest) { return static_cast<int>(TARN_DigestClone(digest) != nullptr); }},
      {126, TARN_DigestFree},
  };
  // Just four bytes long and on the stack, so the check must refuse it without reading further,
  // and the free at the end of the table must not release it.
  uint32_t foreign = 0x9f3e0138;         // An HMAC's tag.
  using Handle = std::pair<void*, int>;  // And the reason of the check.
  for (const auto& [handle, check] : {Handle{nullptr, 35}, Handle{&foreign, 17}}) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.code);
      EXPECT_EQ(call.run(static_cast<TARN_DIGEST*>(handle)), 0) << "no failure, or not -1";
      EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
      // Two errors for each call: the handle check gives the reason, 35 for null or 17 for a
      // foreign object, and then the called function adds its own code.
      EXPECT_EQ(take_errors(), (Errors{{89, 270, check}, {89, call.code, 13}}));
    }
  }
}

}  // namespace
}  // namespace tarnwell
