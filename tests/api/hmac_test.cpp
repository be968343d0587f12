/*
 * Checks HMAC through the public calls: its values against published answers and against a
 * construction built on the digest calls, then its states and its refusals. Most tests make a key
 * with key_of, key an object by Init and let value_of feed the message and finish it. After Final
 * an object takes no more bytes until Reset or Init, and several tests rest on that rule. Refusals
 * are compared as complete lists of entries, so each test has to take the entries of one step
 * before it checks the next.
 */
#include <gtest/gtest.h>

#include "api/owned.h"
#include "api/secret_key.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

Owned<TARN_SECRET_KEY> key_of(ByteView bytes) {
  return Owned<TARN_SECRET_KEY>{TARN_SECRET_KEY_init(bytes.data(), static_cast<int>(bytes.size()))};
}

/// Feeds the message to an object that has been keyed, and gives its value, or "" when a step failed.
std::string value_of(TARN_HMAC* hmac, ByteView message) {
  // An empty message skips Update, as its view may have no address to pass.
  if (!message.empty() && !TARN_HMACUpdate(hmac, message.data(), static_cast<int>(message.size()))) return {};
  Bytes value(TARN_HMACGetHMACLength(hmac));
  int length = static_cast<int>(value.size());
  // Final must also report exactly the length that the object announced. The empty string given
  // for a failure can never equal the hex text of a value, so callers need no check of their own.
  if (!TARN_HMACFinal(hmac, value.data(), &length) || length != std::ssize(value)) return {};
  return to_hex(value);
}

// The name is both the field of the answer that holds the expected value and the label in the
// trace. One key and message of an answer thus serve all three digests.
struct Field {
  int algorithm;
  const char* name;
};
constexpr Field fields[] = {{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, "hmac_gost94"},
                            {TARN_DIGEST_STREEBOG_256, "hmac_streebog256"},
                            {TARN_DIGEST_STREEBOG_512, "hmac_streebog512"}};

TEST(Hmac, MatchesThePublishedAnswersAndStartsAgainOnReset) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", "hmac")) {
    SCOPED_TRACE(answer.where);
    const Bytes message = answer.bytes("message");
    for (const Field& field : fields) {
      SCOPED_TRACE(field.name);
      const Owned<TARN_HMAC> hmac{TARN_HMACNew(field.algorithm)};
      Owned<TARN_SECRET_KEY> key = key_of(answer.bytes("key"));
      ASSERT_TRUE(hmac && key);
      ASSERT_TRUE(TARN_HMACInit(hmac.get(), key.get()));
      key.reset();  // The object holds a key of its own.
      const std::string expected = to_hex(answer.bytes(field.name));
      EXPECT_EQ(value_of(hmac.get(), message), expected);

      // The object has just been finished, and Reset starts a new message under the key it holds,
      // although the caller's key is gone by now.
      ASSERT_TRUE(TARN_HMACReset(hmac.get()));
      // Five bytes go in before the clone is made, so every published message has to be at least
      // that long. Both objects then take the rest from offset 5 and must give the value of the
      // whole message.
      ASSERT_TRUE(TARN_HMACUpdate(hmac.get(), message.data(), 5));
      const Owned<TARN_HMAC> clone{TARN_HMACClone(hmac.get())};
      ASSERT_TRUE(clone);
      for (TARN_HMAC* each : {hmac.get(), clone.get()}) {
        EXPECT_EQ(value_of(each, ByteView{message}.subspan(5)), expected);
      }
    }
  }
  EXPECT_TRUE(take_errors().empty());
}

/// RFC 2104 built by hand on a digest object, whose values the digest tests check against published answers.
std::string rfc2104_over(int algorithm, ByteView key, ByteView message) {
  // Hashes the two parts as one message on a new digest object. The checks are EXPECT because an
  // ASSERT returns without a value, which a lambda that returns bytes does not allow.
  const auto hash = [algorithm](ByteView first, ByteView second) {
    const Owned<TARN_DIGEST> digest{TARN_DigestNew(algorithm)};
    Bytes value(TARN_DigestGetDigestLength(digest.get()));
    int length = 0;
    EXPECT_TRUE(TARN_DigestInit(digest.get()));
    for (const ByteView part : {first, second}) {
      if (part.empty()) continue;
      EXPECT_TRUE(TARN_DigestUpdate(digest.get(), part.data(), static_cast<int>(part.size())));
    }
    EXPECT_TRUE(TARN_DigestFinal(digest.get(), value.data(), &length));
    return value;
  };
  const Owned<TARN_DIGEST> probe{TARN_DigestNew(algorithm)};
  // Only a key longer than the block is hashed; one that just fills it is used as it is. A
  // 100-byte key under Streebog-256 becomes a 32-byte hash, while a 32-byte key under GOST R
  // 34.11-94, whose block is 32, stays unchanged.
  Bytes padded = std::ssize(key) > TARN_DigestGetBlockLength(probe.get()) ? hash(key, {})
                                                                          : Bytes(key.begin(), key.end());
  // Growing the vector appends zero bytes, so a 32-byte key or hash fills a 64-byte block with 32
  // zeros.
  padded.resize(TARN_DigestGetBlockLength(probe.get()));
  Bytes inner = padded;
  Bytes outer = padded;
  for (uint8_t& byte : inner) byte ^= 0x36;
  for (uint8_t& byte : outer) byte ^= 0x5c;
  // The inner hash covers the padded key mixed with 0x36 and then the message. The outer one
  // covers the key mixed with 0x5c and then the inner hash.
  return to_hex(hash(outer, hash(inner, message)));
}

// No other implementation reverses the inner hash as TARN_DIGEST_GOSTR3411_94 does, so the construction
// itself is the reference.
TEST(Hmac, IsRfc2104OverTheDigestOfItsId) {
  TestRandom random;
  const Bytes message = random.bytes(300);
  for (const int algorithm : {TARN_DIGEST_GOSTR3411_94, TARN_DIGEST_GOSTR3411_94_CRYPTOPRO,
                              TARN_DIGEST_STREEBOG_256, TARN_DIGEST_STREEBOG_512}) {
    // The lengths are one below every block, one that equals the 32-byte block of the GOST R
    // 34.11-94 digests, and one above the 64-byte block of Streebog, so that both ways of
    // preparing the key are taken.
    for (const size_t key_length : {size_t{16}, size_t{32}, size_t{100}}) {
      SCOPED_TRACE(testing::Message() << algorithm << ", key of " << key_length);
      const Bytes key_bytes = random.bytes(key_length);
      const Owned<TARN_HMAC> hmac{TARN_HMACNew(algorithm)};
      const Owned<TARN_SECRET_KEY> key = key_of(key_bytes);
      ASSERT_TRUE(hmac && key && TARN_HMACInit(hmac.get(), key.get()));
      EXPECT_EQ(value_of(hmac.get(), message), rfc2104_over(algorithm, key_bytes, message));
    }
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Hmac, TakesTheAvailableBytesOfTheKeyAndLeavesTheCallersKeyAlone) {
  const KnownAnswer answer = known_answers("hashes.txt", "hmac").front();
  // Four extra bytes go in front of the published key. Once they are read off, what is left in the
  // key object is exactly the published key.
  Bytes longer = from_hex("a5a5a5a5");
  const Bytes key_bytes = answer.bytes("key");
  longer.insert(longer.end(), key_bytes.begin(), key_bytes.end());
  const Owned<TARN_SECRET_KEY> key = key_of(longer);
  ASSERT_TRUE(key);
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_read(key.get(), 4, 1)});

  const Owned<TARN_HMAC> hmac{TARN_HMACNew(TARN_DIGEST_STREEBOG_256)};
  ASSERT_TRUE(hmac && TARN_HMACInit(hmac.get(), key.get()));
  EXPECT_EQ(value_of(hmac.get(), answer.bytes("message")), to_hex(answer.bytes("hmac_streebog256")));
  // The length counts the bytes still available. It is the same as before Init, so Init took a
  // copy and used up nothing of the caller's key.
  EXPECT_EQ(TARN_SecretKeyGetLength(key.get()), std::ssize(key_bytes));
}

TEST(Hmac, ReportsTheLengthsOfItsDigest) {
  struct Case {
    int algorithm;
    int block;
    int value;
  };
  for (const Case& each :
       {Case{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, 32, 32}, Case{TARN_DIGEST_GOSTR3411_94, 32, 32},
        Case{TARN_DIGEST_STREEBOG_256, 64, 32}, Case{TARN_DIGEST_STREEBOG_512, 64, 64}}) {
    const Owned<TARN_HMAC> hmac{TARN_HMACNew(each.algorithm)};
    ASSERT_TRUE(hmac);
    EXPECT_EQ(TARN_HMACGetBlockLength(hmac.get()), each.block);
    EXPECT_EQ(TARN_HMACGetHMACLength(hmac.get()), each.value);
  }
  // The braces around the first value make it an int like the other two, since a list in a
  // range-for needs a single type. All three identifiers must be refused when the object is made.
  for (const int algorithm : {int{TARN_DIGEST_GOSTR3411_94_TEST}, TARN_DIGEST_STREEBOG_512 + 1, 0}) {
    EXPECT_FALSE(TARN_HMACNew(algorithm));
    EXPECT_EQ(last_error(), TARN_ERROR_UNSUPPORTED);
    EXPECT_EQ(take_errors(), (Errors{{89, 240, 16}}));
  }
}

TEST(Hmac, FinalIntoTooSmallARoomLeavesTheMessageRunning) {
  const KnownAnswer answer = known_answers("hashes.txt", "hmac").front();
  const Owned<TARN_HMAC> hmac{TARN_HMACNew(TARN_DIGEST_STREEBOG_256)};
  const Owned<TARN_SECRET_KEY> key = key_of(answer.bytes("key"));
  ASSERT_TRUE(hmac && key && TARN_HMACInit(hmac.get(), key.get()));
  const Bytes message = answer.bytes("message");
  ASSERT_TRUE(TARN_HMACUpdate(hmac.get(), message.data(), static_cast<int>(message.size())));

  ASSERT_EQ(take_errors(), Errors{});
  Bytes value(32);
  // One byte short of the 32 needed. The refused Final writes the needed length back to this
  // variable, and the second Final relies on it as its room.
  int length = 31;
  EXPECT_FALSE(TARN_HMACFinal(hmac.get(), value.data(), &length));
  EXPECT_EQ(length, 32);
  EXPECT_NE(last_error(), TARN_ERROR_OUTPUT_TOO_SMALL) << "HMAC's Final sets no last error";
  EXPECT_EQ(take_errors(), (Errors{{89, 243, 13}}));
  ASSERT_TRUE(TARN_HMACFinal(hmac.get(), value.data(), &length));
  EXPECT_EQ(to_hex(value), to_hex(answer.bytes("hmac_streebog256")));
}

TEST(Hmac, AnUnkeyedObjectTakesNothing) {
  const Bytes key_bytes(32, 7);
  const Owned<TARN_SECRET_KEY> key = key_of(key_bytes);
  ASSERT_TRUE(key);
  uint8_t value[64];
  const auto update = [](TARN_HMAC* hmac) { return TARN_HMACUpdate(hmac, "a", 1); };
  // Final can write to the length, so each call starts again from the full 64 bytes.
  const auto final = [&value](TARN_HMAC* hmac) {
    int length = sizeof value;
    return TARN_HMACFinal(hmac, value, &length);
  };

  const Owned<TARN_HMAC> hmac{TARN_HMACNew(TARN_DIGEST_STREEBOG_512)};
  ASSERT_TRUE(hmac);
  EXPECT_FALSE(TARN_HMACReset(hmac.get())) << "no key yet";
  EXPECT_EQ(last_error(), TARN_ERROR_ILLEGAL_STATE);
  EXPECT_EQ(take_errors(), (Errors{{89, 241, 14}}));
  EXPECT_FALSE(TARN_HMACClone(hmac.get()));
  EXPECT_EQ(take_errors(), (Errors{{89, 246, 12}}));

  // Both passes use the same object, and their order matters: the first needs it never to have
  // been keyed, while the second keys and finishes it. The refusals must be the same in both
  // states.
  for (const bool keyed_once : {false, true}) {
    SCOPED_TRACE(keyed_once ? "after Final" : "before Init");
    if (keyed_once) {
      ASSERT_TRUE(TARN_HMACInit(hmac.get(), key.get()));
      ASSERT_TRUE(final(hmac.get()));
    }
    EXPECT_FALSE(update(hmac.get()));
    EXPECT_EQ(last_error(), TARN_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(take_errors(), (Errors{{89, 242, 14}}));
    EXPECT_TRUE(TARN_HMACUpdate(hmac.get(), "a", 0)) << "no bytes is no work, in any state";
    EXPECT_FALSE(final(hmac.get()));
    EXPECT_EQ(last_error(), TARN_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(take_errors(), (Errors{{89, 243, 14}}));
  }

  // A finished object clones finished; Reset brings both back.
  const Owned<TARN_HMAC> clone{TARN_HMACClone(hmac.get())};
  ASSERT_TRUE(clone);
  EXPECT_FALSE(update(clone.get()));
  // Drops the entry of the refused Update on the clone.
  take_errors();
  ASSERT_TRUE(TARN_HMACReset(hmac.get()) && TARN_HMACReset(clone.get()));
  EXPECT_EQ(value_of(clone.get(), bytes_of("message")), value_of(hmac.get(), bytes_of("message")));
}

TEST(Hmac, RefusesBadArguments) {
  const Owned<TARN_HMAC> hmac{TARN_HMACNew(TARN_DIGEST_STREEBOG_256)};
  const Owned<TARN_SECRET_KEY> key = key_of(Bytes(32, 1));
  ASSERT_TRUE(hmac && key && TARN_HMACInit(hmac.get(), key.get()));
  uint8_t value[32];
  int length = sizeof value;
  EXPECT_FALSE(TARN_HMACUpdate(hmac.get(), nullptr, 1));
  EXPECT_FALSE(TARN_HMACUpdate(hmac.get(), value, -1));
  EXPECT_FALSE(TARN_HMACFinal(hmac.get(), nullptr, &length));
  EXPECT_FALSE(TARN_HMACFinal(hmac.get(), value, nullptr));
  EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
  // The four refused calls are collected in one list, in the order made: two from Update and two
  // from Final.
  EXPECT_EQ(take_errors(), (Errors{{89, 242, 13}, {89, 242, 13}, {89, 243, 13}, {89, 243, 13}}));
  EXPECT_TRUE(TARN_HMACUpdate(hmac.get(), value, 0));

  // A key with nothing left to take, and a handle of another kind as the key.
  const Owned<TARN_SECRET_KEY> used = key_of(Bytes(8, 2));
  // Takes all the bytes out of the key but leaves its handle valid. Init therefore fails on the
  // missing bytes, with entries from 141 and 142 before its own 241, and not on the check of the
  // handle.
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_pull_out(used.get())});
  EXPECT_FALSE(TARN_HMACInit(hmac.get(), used.get()));
  EXPECT_EQ(take_errors(), (Errors{{89, 141, 13}, {89, 142, 12}, {89, 241, 12}}));
  EXPECT_FALSE(TARN_HMACInit(hmac.get(), reinterpret_cast<TARN_SECRET_KEY*>(hmac.get())));
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 241, 13}}));
  // A failed Init leaves no message running, and the key held as it was.
  EXPECT_FALSE(TARN_HMACUpdate(hmac.get(), value, 1));
  EXPECT_EQ(take_errors(), (Errors{{89, 242, 14}}));
  const Owned<TARN_HMAC> fresh{TARN_HMACNew(TARN_DIGEST_STREEBOG_256)};
  // Reset needs no new key here: it must bring back the one from the first Init, after two that
  // failed. A new object keyed with the same key gives the value to compare with.
  ASSERT_TRUE(fresh && TARN_HMACInit(fresh.get(), key.get()) && TARN_HMACReset(hmac.get()));
  EXPECT_EQ(value_of(hmac.get(), bytes_of("message")), value_of(fresh.get(), bytes_of("message")));
}

TEST(Hmac, RefusesNullAndForeignHandles) {
  struct Call {
    int code;
    int (*run)(TARN_HMAC* hmac);
  };
  // Each entry is written to return 0 when refused: the getters fail with -1 and so add 1, and
  // Clone compares its pointer with null. The null key given to Init adds no entry, because the
  // HMAC handle is refused first.
  const Call calls[] = {
      {241, [](TARN_HMAC* hmac) { return TARN_HMACInit(hmac, nullptr); }},
      {241, TARN_HMACReset},
      {242, [](TARN_HMAC* hmac) { return TARN_HMACUpdate(hmac, "a", 1); }},
      {243,
       [](TARN_HMAC* hmac) {
         uint8_t value[64];
         int length = sizeof value;
         return TARN_HMACFinal(hmac, value, &length);
       }},
      {244, [](TARN_HMAC* hmac) { return TARN_HMACGetBlockLength(hmac) + 1; }},
      {245, [](TARN_HMAC* hmac) { return TARN_HMACGetHMACLength(hmac) + 1; }},
      {246, [](TARN_HMAC* hmac) { return static_cast<int>(TARN_HMACClone(hmac) != nullptr); }},
      {243, TARN_HMACFree},
  };
  // Only these four bytes exist behind the foreign handle, so the check must decide on the tag
  // alone and read nothing beyond it.
  uint32_t foreign = 0xd9c1c9f1;         // A digest's tag.
  using Handle = std::pair<void*, int>;  // And the reason of the check.
  for (const auto& [handle, check] : {Handle{nullptr, 35}, Handle{&foreign, 17}}) {
    for (const Call& call : calls) {
      SCOPED_TRACE(call.code);
      EXPECT_EQ(call.run(static_cast<TARN_HMAC*>(handle)), 0) << "no failure, or not -1";
      EXPECT_EQ(last_error(), TARN_ERROR_BAD_ARGUMENT);
      EXPECT_EQ(take_errors(), (Errors{{89, 270, check}, {89, call.code, 13}}));
    }
  }
}

}  // namespace
}  // namespace tarnwell
