#include <gtest/gtest.h>
#include <nettle/hmac.h>
#include <nettle/nettle-meta.h>

#include <numeric>

#include "gost/evp/digests.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// Room for any of nettle's hash states.
using NettleState = std::array<uint64_t, 64>;

std::string nettle_digest(const nettle_hash& hash, ByteView message) {
  NettleState state;
  Bytes value(hash.digest_size);
  hash.init(&state);
  hash.update(&state, message.size(), message.data());
  hash.digest(&state, value.size(), value.data());
  return to_hex(value);
}

std::string nettle_hmac(const nettle_hash& hash, ByteView key, ByteView message) {
  NettleState outer, inner, state;
  Bytes value(hash.digest_size);
  hmac_set_key(&outer, &inner, &state, &hash, key.size(), key.data());
  hmac_update(&state, &hash, message.size(), message.data());
  hmac_digest(&outer, &inner, &state, &hash, value.size(), value.data());
  return to_hex(value);
}

/// Feeds the message in random pieces, copies the context on the way, and expects the value from both.
template <class Context>
void expect_from_context_and_copy(Context& context, auto update, auto copy, ByteView message,
                                  TestRandom& random, const std::string& expected) {
  const ByteView head = message.first(random.below(message.size() + 1));
  const ByteView tail = message.subspan(head.size());
  for (const Piece piece : random.split(head.size()))
    ASSERT_TRUE(update(&context, &head[piece.offset], piece.length));

  Context twin;
  ASSERT_TRUE(copy(&twin, &context));
  for (Context* each : {&context, &twin}) {
    ASSERT_TRUE(update(each, tail.data(), tail.size()));
    EXPECT_EQ(final_of(*each), expected);
  }
}

struct Pairing {
  const EVP_MD* (*ours)();
  const nettle_hash* theirs;
};

class AgainstNettle : public testing::TestWithParam<Pairing> {};

TEST_P(AgainstNettle, DigestAndHmacAgreeAtEveryLength) {
  const EVP_MD* ours = GetParam().ours();
  const nettle_hash& theirs = *GetParam().theirs;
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
                                 nettle_digest(theirs, message));

    const Bytes key = random.bytes((length + 100) % 201);
    HMAC_CTX hmac;
    ASSERT_TRUE(HMAC_Init(&hmac, key.data(), key.size(), ours));
    expect_from_context_and_copy(hmac, HMAC_Update, HMAC_copy, message, random,
                                 nettle_hmac(theirs, key, message));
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
