/*
 * Drives Streebog contexts through init, update, clone and final for both digest sizes, and pins
 * the errors that misuse leaves. The helpers final_digest() and feed() expect success, so refusals
 * call the library directly. Errors gather in call order until take_errors() fetches them.
 */
#include "gost/hash/streebog.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

std::string final_digest(STRIBOG* context) {
  uint8_t digest[64];
  int length = 0;
  EXPECT_EQ(STRIBOG_Final(context, digest, &length), 1);
  return to_hex(bytes_at(digest, length));
}

void feed(STRIBOG* context, ByteView bytes) {
  // An empty view may hold a null pointer, and update refuses null even for length 0.
  if (bytes.empty()) return;
  EXPECT_EQ(STRIBOG_Update(context, bytes.data(), bytes.size()), 1);
}

TEST(Streebog, GivesTheKnownAnswersWhereverTheMessageIsSplitAndCloned) {
  const Owned<STRIBOG> context{STRIBOG_new()};
  for (const KnownAnswer& answer : known_answers("hashes.txt", "streebog")) {
    SCOPED_TRACE(answer.where);
    const Bytes message = answer.bytes("message");
    for (const int size : {256, 512}) {
      const auto init = size == 256 ? STRIBOG256_Init : STRIBOG512_Init;
      const std::string& expected = answer.text("digest" + std::to_string(size));
      // Both ends are included: a 3-byte message is split at 0, 1, 2 and 3.
      for (size_t split = 0; split <= message.size(); ++split) {
        ASSERT_EQ(init(context.get()), 1);
        feed(context.get(), ByteView{message}.first(split));
        const Owned<STRIBOG> clone{STRIBOG_clone(context.get())};

        // The original is finished first, so anything the clone shares with it would spoil the
        // clone's digest.
        feed(context.get(), ByteView{message}.subspan(split));
        ASSERT_EQ(final_digest(context.get()), expected) << split;
        for (const uint8_t& byte : ByteView{message}.subspan(split)) feed(clone.get(), {&byte, 1});
        ASSERT_EQ(final_digest(clone.get()), expected) << split;
      }
    }
  }
}

TEST(Streebog, RefusesBadArguments) {
  const Owned<STRIBOG> context{STRIBOG_new()};
  uint8_t digest[64];
  int length = 0;
  EXPECT_EQ(STRIBOG_Init(nullptr, 256), 0);
  EXPECT_EQ(STRIBOG_Init(context.get(), 384), 0);
  EXPECT_EQ(STRIBOG_clone(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{88, 100, 35}, {88, 100, 13}, {88, 110, 33}}));

  EXPECT_EQ(STRIBOG_Update(nullptr, "a", 1), 0);
  // The context has had no init, yet the reason is 35 and not 14: arguments are checked before the
  // state.
  EXPECT_EQ(STRIBOG_Update(context.get(), nullptr, 0), 0);
  EXPECT_EQ(take_errors(), Errors(2, {88, 101, 35}));

  EXPECT_EQ(STRIBOG_Final(nullptr, digest, &length), 0);
  EXPECT_EQ(STRIBOG_Final(context.get(), nullptr, &length), 0);
  EXPECT_EQ(STRIBOG_Final(context.get(), digest, nullptr), 0);
  EXPECT_EQ(take_errors(), Errors(3, {88, 102, 35}));
}

TEST(Streebog, NeedsAnInitWhenNewSpentOrFailed) {
  const Owned<STRIBOG> context{STRIBOG_new()};
  const auto expect_stopped = [&] {
    CADB_clear_error();
    uint8_t digest[64];
    int length = 0;
    // Stopped means zeroed throughout, whether the context is new, finished or refused.
    EXPECT_EQ(to_hex(bytes_at(context.get(), sizeof(STRIBOG))), to_hex(Bytes(sizeof(STRIBOG))));
    EXPECT_EQ(STRIBOG_Update(context.get(), "a", 1), 0);
    EXPECT_EQ(STRIBOG_Final(context.get(), digest, &length), 0);
    EXPECT_EQ(take_errors(), (Errors{{88, 101, 14}, {88, 102, 14}}));
    // Leaves the context live, with 70 bytes fed (one 64-byte block and 6 over), so the next call
    // finds zeros only if the step before it wiped them.
    EXPECT_EQ(STRIBOG512_Init(context.get()), 1);
    feed(context.get(), Bytes(70, 0x5A));
  };

  expect_stopped();
  final_digest(context.get());
  expect_stopped();
  STRIBOG_Update(context.get(), nullptr, 1);
  expect_stopped();
  STRIBOG_Init(context.get(), 384);
  expect_stopped();
}

}  // namespace
}  // namespace tarnwell
