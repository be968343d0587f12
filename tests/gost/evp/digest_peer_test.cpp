/*
 * Checks digests and HMACs against Nettle for messages of 0 to 200 bytes and one of a mebibyte.
 * Each test makes a context, feeds it part of a random message, copies it, and finishes both with
 * the same rest, so one run covers piecewise updates, copying and the value itself.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "gost/evp/digests.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "support/hex.h"
#include "support/nettle_hashes.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// Feeds the message in random pieces, copies the context on the way, and expects the value from both.
template <class Context>
void expect_from_context_and_copy(Context& context, auto update, auto copy, ByteView message,
                                  TestRandom& random, const std::string& expected) {
  // The cut falls anywhere from 0 to the full size, so the copy may be made before the first byte
  // or after the last.
  const ByteView head = message.first(random.below(message.size() + 1));
  const ByteView tail = message.subspan(head.size());
  for (const Piece piece : random.split(head.size()))
    ASSERT_TRUE(update(&context, &head[piece.offset], piece.length));

  Context twin;
  ASSERT_TRUE(copy(&twin, &context));
  // The original is finished before the copy gets its tail, so a copy that shared state with it
  // would give a wrong value.
  for (Context* each : {&context, &twin}) {
    ASSERT_TRUE(update(each, tail.data(), tail.size()));
    EXPECT_EQ(final_of(*each), expected);
  }
}

struct Pairing {
  // A function and not its result, so the record is asked for inside the test and not while the
  // parameters are set up before main.
  const EVP_MD* (*ours)();
  const nettle_hash* theirs;
};

class AgainstNettle : public testing::TestWithParam<Pairing> {};

TEST_P(AgainstNettle, DigestAndHmacAgreeAtEveryLength) {
  const EVP_MD* ours = GetParam().ours();
  const nettle_hash& theirs = *GetParam().theirs;
  // Nettle's context is placed in a NettleState, which must be large enough for it.
  ASSERT_LE(theirs.context_size, sizeof(NettleState));

  std::vector<size_t> lengths(201);
  std::iota(lengths.begin(), lengths.end(), 0);
  lengths.push_back(1 << 20);

  TestRandom random;
  for (const size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes message = random.bytes(length);
    EVP_MD_CTX digest;
    ASSERT_TRUE(EVP_DigestInit(&digest, ours));
    expect_from_context_and_copy(digest, EVP_DigestUpdate, EVP_MD_CTX_copy, message, random,
                                 to_hex(nettle_digest(theirs, message)));

    // Length 0 gives a key of 100 bytes and length 101 an empty one. Over the lengths 0 to 200
    // every key size from 0 to 200 occurs once, including keys longer than a block, which HMAC
    // hashes first.
    const Bytes key = random.bytes((length + 100) % 201);
    HMAC_CTX hmac;
    ASSERT_TRUE(HMAC_Init(&hmac, key.data(), key.size(), ours));
    expect_from_context_and_copy(hmac, HMAC_Update, HMAC_copy, message, random,
                                 to_hex(nettle_hmac(theirs, key, message)));
  }
}

INSTANTIATE_TEST_SUITE_P(Digests, AgainstNettle,
                         testing::Values(Pairing{EVP_cp_r3411_94_invert, &nettle_gosthash94cp},
                                         Pairing{EVP_tc26_gost3411_2012_256, &nettle_streebog256},
                                         Pairing{EVP_tc26_gost3411_2012_512, &nettle_streebog512},
                                         Pairing{EVP_sha512, &nettle_sha512}),
                         [](const auto& test) { return test.param.theirs->name; });

}  // namespace
}  // namespace tarnwell
