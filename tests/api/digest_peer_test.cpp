/*
 * Compares digest objects with nettle's implementations of the same hashes over random messages,
 * from very short to over a mebibyte. For each length one object is initialised and fed up to a
 * random cut, then cloned; original and clone take the rest separately and must both give nettle's
 * value. The table at the end pairs the algorithms and says where byte order or the empty message
 * differs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "api/owned.h"
#include "support/hex.h"
#include "support/nettle_hashes.h"
#include "support/random.h"

namespace tarnwell {
namespace {

struct Pairing {
  int algorithm;
  const nettle_hash* theirs;
  bool reverses;  ///< Ours is the reverse of nettle's.
  // Shorter messages are skipped; 1 leaves out just the empty one.
  size_t shortest;
};

class DigestAgainstNettle : public testing::TestWithParam<Pairing> {};

TEST_P(DigestAgainstNettle, AtEveryLengthInRaggedPiecesWithACloneMidway) {
  const Pairing& pairing = GetParam();
  // Lengths 0 to 200 run past three 64-byte blocks (192), so they cover both sides of several
  // block boundaries for either block size.
  std::vector<size_t> lengths(201);
  std::iota(lengths.begin(), lengths.end(), 0);
  lengths.push_back(16 << 10);
  lengths.push_back((1 << 20) + 7);
  std::erase_if(lengths, [&](size_t length) { return length < pairing.shortest; });

  TestRandom random;
  // One object serves every length, so each init must clear what the last message left.
  const Owned<TARN_DIGEST> digest{TARN_DigestNew(pairing.algorithm)};
  ASSERT_TRUE(digest);
  for (const size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes message = random.bytes(length);
    Bytes expected = nettle_digest(*pairing.theirs, message);
    if (pairing.reverses) std::ranges::reverse(expected);

    ASSERT_TRUE(TARN_DigestInit(digest.get()));
    const size_t cut = random.below(length + 1);
    for (const Piece piece : random.split(cut)) {
      ASSERT_TRUE(TARN_DigestUpdate(digest.get(), &message[piece.offset], static_cast<int>(piece.length)));
    }
    const Owned<TARN_DIGEST> twin{TARN_DigestClone(digest.get())};
    ASSERT_TRUE(twin);
    for (TARN_DIGEST* each : {digest.get(), twin.get()}) {
      // The cut may equal the length. Nothing is left then, and the update is skipped.
      if (cut < length) {
        ASSERT_TRUE(TARN_DigestUpdate(each, message.data() + cut, static_cast<int>(length - cut)));
      }
      // The original is finished before the clone takes its tail, so shared state would show.
      Bytes value(expected.size() + 1, 0xA5);  // One byte more, which must stay untouched.
      int written = 0;
      ASSERT_TRUE(TARN_DigestFinal(each, value.data(), &written));
      EXPECT_EQ(written, std::ssize(expected));
      EXPECT_EQ(value.back(), 0xA5);
      value.pop_back();
      EXPECT_EQ(to_hex(value), to_hex(expected));
    }
  }
}

// nettle's GOST R 34.11-94 with the test S-box hashes no block for the empty message, and ours one.
INSTANTIATE_TEST_SUITE_P(Digests, DigestAgainstNettle,
                         testing::Values(Pairing{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, &nettle_gosthash94cp,
                                                 false, 0},
                                         Pairing{TARN_DIGEST_GOSTR3411_94_TEST, &nettle_gosthash94, true, 1},
                                         Pairing{TARN_DIGEST_STREEBOG_256, &nettle_streebog256, false, 0},
                                         Pairing{TARN_DIGEST_STREEBOG_512, &nettle_streebog512, false, 0}),
                         [](const auto& test) { return test.param.theirs->name; });

}  // namespace
}  // namespace tarnwell
