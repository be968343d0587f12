/*
 * Checks the GOSTH hash against stored answers, the GOST engine and Bouncy Castle. A test takes a
 * context through init, update and final in that order, and finish() turns the 32 bytes round
 * because the references give them the other way. Clones replace their source partway through a
 * message, so state that was not carried over would change the digest. Refusals and the one-call
 * functions for memory and files come last.
 */
#include "gost/hash/gosth.h"

#include <gtest/gtest.h>

#include "gost/hash/gosth_file.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

/// In the byte order of other tools.
Bytes finish(GOSTH* context) {
  Bytes digest(32);
  EXPECT_EQ(GOSTH_final(context, digest.data()), 32);
  return reversed(digest);
}

std::string hex_of_digest(const uint8_t* digest) {
  // A null result becomes a word, so a failed call shows as a mismatch between strings and is
  // never read through.
  return digest == nullptr ? "null" : to_hex(bytes_at(digest, 32));
}

TEST(Gosth, GivesTheKnownAnswersReversed) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", "gost94")) {
    const Bytes message = answer.bytes("message");
    const Owned<GOSTH> context{GOSTH_new()};
    ASSERT_EQ(CP_GOSTH_init(context.get(), nullptr, published_sbox(answer.text("sbox")).data()), 1);
    // A record may ask for its message several times over: with "repeat" 3, abc is hashed as
    // abcabcabc. Without the field the loop runs once.
    for (int i = answer.has("repeat") ? answer.number("repeat") : 1; i > 0; --i) {
      ASSERT_EQ(GOSTH_update(context.get(), message.data(), message.size()), std::ssize(message));
    }
    EXPECT_EQ(finish(context.get()), answer.bytes("digest")) << answer.where;
  }
}

TEST(Gosth, PlainInitHashesAZeroBlockForTheEmptyMessage) {
  for (const KnownAnswer& answer : known_answers("hashes.txt", "gost94-empty-with-zero-block")) {
    GOSTH context;
    ASSERT_EQ(GOSTH_hash_init(&context, nullptr, SboxId{answer.text("sbox") == "hash-test" ? 23 : 22}), 1);
    EXPECT_EQ(GOSTH_update(&context, "", 0), 0);
    EXPECT_EQ(finish(&context), answer.bytes("digest")) << answer.where;
  }
}

TEST(Gosth, AgreesWithTheEngineInAnyPiecesAndThroughClones) {
  TestRandom random;
  const Bytes message = random.bytes(5000);
  Owned<GOSTH> context{GOSTH_new()};
  ASSERT_EQ(GOSTH_init(context.get(), nullptr, CP_GOSTH_get_sbox()), 1);
  for (const auto [offset, length] : random.split(message.size())) {
    GOSTH_update(context.get(), &message[offset], length);
    // The clone is made before reset() frees its source, so the next piece goes into a copy that
    // must stand on its own.
    context.reset(GOSTH_clone(context.get()));
  }
  EXPECT_EQ(finish(context.get()), ask_gost_engine("dgst", "-binary -md_gost94", message));
}

TEST(Gosth, CloneKeepsAPrivateTableAliveAndTheStartVectorIsLittleEndian) {
  TestRandom random;
  const Bytes start_vector = random.bytes(32);
  const Bytes message = random.bytes(40);
  Owned<GOSTH> context{GOSTH_new()};
  ASSERT_EQ(GOSTH_init(context.get(), start_vector.data(), published_sbox("cipher-test").data()), 1);
  // 40 bytes are one 32-byte block and 8 over, so the clone has to carry a part-filled block too.
  GOSTH_update(context.get(), message.data(), message.size());
  context.reset(GOSTH_clone(context.get()));
  EXPECT_EQ(finish(context.get()),
            ask_bouncy_castle({{"Gost28147.hashFrom", "E-TEST", to_hex(start_vector), to_hex(message)}})[0]);
}

TEST(Gosth, AFailedInitLeavesNothingToHashWith) {
  GOSTH context;
  Bytes digest(32);
  ASSERT_EQ(CP_GOSTH_hash_init(&context, nullptr, SboxId{22}), 1);
  // The context was ready a moment ago; a refused table id must take that away, or the update
  // below would hash with the older table.
  EXPECT_EQ(CP_GOSTH_hash_init(&context, nullptr, SboxId{31}), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(GOSTH_update(&context, "abc", 3), 0);
  EXPECT_EQ(GOSTH_final(&context, digest.data()), 0);
  EXPECT_EQ(GOSTH_init(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GOSTH_clone(nullptr), nullptr);
}

TEST(Gosth, DigestsAFile) {
  const ScratchDirectory directory;
  const KnownAnswer answer = known_answers("hashes.txt", "gost94")[0];
  const std::string path = directory.write("message", text_of(answer.bytes("message")));
  EXPECT_EQ(hex_of_digest(GOSTH_file_digest(path.c_str(), nullptr, SboxId{23})),
            to_hex(reversed(answer.bytes("digest"))));

  const std::string by_default = hex_of_digest(GOSTH_digest("", 0, nullptr, GOSTH_get_sbox(), nullptr));
  // Here the unknown id 31 does not stop the work: the default table is used and error 13 is left,
  // unlike the init that refuses it.
  EXPECT_EQ(hex_of_digest(GOSTH_file_digest(directory.write("empty", "").c_str(), nullptr, SboxId{31})),
            by_default);
  EXPECT_EQ(last_error(), 13);

  EXPECT_EQ(GOSTH_file_digest((directory / "missing").c_str(), nullptr, SboxId{23}), nullptr);
  EXPECT_EQ(last_error(), 2);
}

}  // namespace
}  // namespace tarnwell
