/*
 * Checks HMAC values against those of Nettle, for random keys and messages under three digests.
 * For each length, a single object is keyed again, fed the first part of the message in pieces and
 * cloned; the object and its clone then take the rest separately and must both reach Nettle's
 * value. Because the object is reused for all lengths, Init must also start a new message after a
 * Final.
 */
#include <gtest/gtest.h>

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
};

class HmacAgainstNettle : public testing::TestWithParam<Pairing> {};

TEST_P(HmacAgainstNettle, AtEveryLengthWithACloneMidway) {
  // Lengths 0 to 129 pass the ends of the first two 64-byte blocks, and 16384 adds one long
  // message.
  std::vector<size_t> lengths(130);
  std::iota(lengths.begin(), lengths.end(), 0);
  lengths.push_back(16 << 10);

  TestRandom random;
  const Owned<TARN_HMAC> hmac{TARN_HMACNew(GetParam().algorithm)};
  ASSERT_TRUE(hmac);
  for (const size_t length : lengths) {
    SCOPED_TRACE(length);
    const Bytes message = random.bytes(length);
    // Keys from 1 byte to past both blocks; 100 bytes is hashed first by every one.
    const Bytes key_bytes = random.bytes(length % 7 == 0 ? 100 : 1 + length % 129);
    const Owned<TARN_SECRET_KEY> key{
        TARN_SECRET_KEY_init(key_bytes.data(), static_cast<int>(key_bytes.size()))};
    ASSERT_TRUE(key && TARN_HMACInit(hmac.get(), key.get()));

    const size_t cut = random.below(length + 1);
    for (const Piece piece : random.split(cut)) {
      ASSERT_TRUE(TARN_HMACUpdate(hmac.get(), &message[piece.offset], static_cast<int>(piece.length)));
    }
    const Owned<TARN_HMAC> clone{TARN_HMACClone(hmac.get())};
    ASSERT_TRUE(clone);
    const std::string expected = to_hex(nettle_hmac(*GetParam().theirs, key_bytes, message));
    for (TARN_HMAC* each : {hmac.get(), clone.get()}) {
      // When the cut falls at the very end, the clone already holds the whole message and there is
      // nothing left to feed. The original finishes first, so the clone must not share its state.
      if (cut < length) {
        ASSERT_TRUE(TARN_HMACUpdate(each, message.data() + cut, static_cast<int>(length - cut)));
      }
      Bytes value(TARN_HMACGetHMACLength(each));
      int written = static_cast<int>(value.size());
      ASSERT_TRUE(TARN_HMACFinal(each, value.data(), &written));
      EXPECT_EQ(to_hex(value), expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hmacs, HmacAgainstNettle,
                         testing::Values(Pairing{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, &nettle_gosthash94cp},
                                         Pairing{TARN_DIGEST_STREEBOG_256, &nettle_streebog256},
                                         Pairing{TARN_DIGEST_STREEBOG_512, &nettle_streebog512}),
                         [](const auto& test) { return test.param.theirs->name; });

}  // namespace
}  // namespace tarnwell
