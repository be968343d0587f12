/*
 * Exercises secret keys through the C interface: making, reading, copying, comparing and drawing
 * them. A key keeps its bytes masked in masked_key and counts what has been taken in offset, so
 * the tests look at the clear bytes through the library and at those two fields directly. Failures
 * show twice, as a code from last_error and as entries that take_errors hands over and removes.
 * Each take_errors therefore has to match exactly what was queued since the one before, in order.
 */
#include "api/secret_key.h"

#include <gtest/gtest.h>

#include <numeric>

#include "api/owned.h"
#include "support/errors.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// The values run up from first and wrap past 255. counting(24, 8) gives 8 to 31, which is what
// remains of counting(32) once its first 8 bytes are gone.
Bytes counting(size_t length, uint8_t first = 0) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// A failed get gives an empty result, so a comparison with expected bytes fails instead of reading
// through null. The error stays queued for the caller.
Bytes clear_bytes(TARN_SECRET_KEY* key) {
  const Owned<BUFFER> clear{TARN_SECRET_KEY_get(key)};
  return clear ? Bytes(clear->bytes().begin(), clear->bytes().end()) : Bytes{};
}

TEST(SecretKey, HoldsItsBytesMaskedAndHandsOutTheRest) {
  const Bytes bytes = counting(32);
  const Owned<TARN_SECRET_KEY> key{TARN_SECRET_KEY_init(bytes.data(), 32)};
  ASSERT_TRUE(key);
  EXPECT_NE(Bytes(key->masked_key->bytes().begin(), key->masked_key->bytes().end()), bytes)
      << "the bytes lie in the clear";

  // This read consumes: 32 - 8 leaves 24 bytes, and later reads begin at the byte with value 8.
  const Owned<BUFFER> front{TARN_SECRET_KEY_read(key.get(), 8, 1)};
  ASSERT_TRUE(front);
  EXPECT_EQ(Bytes(front->bytes().begin(), front->bytes().end()), counting(8));
  EXPECT_EQ(TARN_SecretKeyGetLength(key.get()), 24);
  EXPECT_EQ(clear_bytes(key.get()), counting(24, 8));

  // The copy is taken after the read, so it must show the same 24 remaining bytes and not the
  // original 32.
  const Owned<TARN_SECRET_KEY> copy{TARN_SECRET_KEY_dup(key.get())};
  ASSERT_TRUE(copy);
  EXPECT_EQ(TARN_SecretKeyGetLength(copy.get()), 24);
  EXPECT_EQ(clear_bytes(copy.get()), counting(24, 8));

  const Owned<BUFFER> rest{TARN_SECRET_KEY_pull_out(key.get())};
  ASSERT_TRUE(rest);
  EXPECT_EQ(TARN_SecretKeyGetLength(key.get()), 0);
  // A key with nothing left is still a valid object of length 0, but a get on it is an error and
  // not an empty buffer.
  EXPECT_FALSE(Owned<BUFFER>{TARN_SECRET_KEY_get(key.get())});
  EXPECT_EQ(last_error(), 12);
  EXPECT_EQ(take_errors(), (Errors{{89, 141, 13}}));
}

TEST(SecretKey, RefusesBadArguments) {
  const uint8_t byte = 1;
  EXPECT_FALSE(TARN_SECRET_KEY_init(nullptr, 1));
  EXPECT_FALSE(TARN_SECRET_KEY_init(&byte, 0));
  EXPECT_FALSE(TARN_SECRET_KEY_init(&byte, -1));
  EXPECT_EQ(take_errors(), (Errors{{89, 142, 13}, {89, 142, 13}, {89, 142, 13}}));

  const Owned<TARN_SECRET_KEY> key{TARN_SECRET_KEY_init(&byte, 1)};
  // One byte more than the key holds and a negative count are refused alike, with the same entry.
  EXPECT_FALSE(Owned<BUFFER>{TARN_SECRET_KEY_read(key.get(), 2, 0)});
  EXPECT_FALSE(Owned<BUFFER>{TARN_SECRET_KEY_read(key.get(), -1, 0)});
  EXPECT_EQ(last_error(), 12);
  EXPECT_EQ(take_errors(), (Errors{{89, 141, 13}, {89, 141, 13}}));

  int not_a_key = 0;
  // Only the bytes of one int lie behind this pointer, so the key must be recognised as foreign
  // before its other fields are touched.
  EXPECT_EQ(TARN_SecretKeyGetLength(reinterpret_cast<TARN_SECRET_KEY*>(&not_a_key)), 0);
  EXPECT_EQ(TARN_SecretKeyFree(nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 145, 13}, {89, 270, 35}, {89, 143, 13}}));
}

TEST(SecretKey, ACorruptedKeyFailsEveryReadAndStaysAsItWas) {
  const Bytes bytes = counting(16);
  const Owned<TARN_SECRET_KEY> key{TARN_SECRET_KEY_init(bytes.data(), 16)};
  // One flipped bit in the stored form is enough for the key to be refused.
  key->masked_key->data[5] ^= 0x40;
  const Bytes held(key->masked_key->bytes().begin(), key->masked_key->bytes().end());

  // The second round shows that a failed read neither masks the bytes afresh nor moves the offset.
  // Either could turn a detected corruption into one that passes later.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(Owned<BUFFER>{TARN_SECRET_KEY_get(key.get())});
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors(), (Errors{{89, 141, 12}}));
    EXPECT_EQ(Bytes(key->masked_key->bytes().begin(), key->masked_key->bytes().end()), held);
    EXPECT_EQ(key->offset, 0);
  }
}

TEST(SecretKey, ComparesLengthOffsetThenBytes) {
  const Bytes bytes = counting(32);
  Bytes later = bytes;
  later[20] = 0xFF;
  const Owned<TARN_SECRET_KEY> a{TARN_SECRET_KEY_init(bytes.data(), 32)};
  const Owned<TARN_SECRET_KEY> b{TARN_SECRET_KEY_init(bytes.data(), 32)};
  const Owned<TARN_SECRET_KEY> c{TARN_SECRET_KEY_init(later.data(), 32)};
  const Owned<TARN_SECRET_KEY> shorter{TARN_SECRET_KEY_init(bytes.data(), 31)};

  EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), b.get()), 0);
  EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), c.get()), -1);
  EXPECT_EQ(TARN_SECRET_KEY_comp(c.get(), a.get()), 1);
  EXPECT_GT(TARN_SECRET_KEY_comp(a.get(), shorter.get()), 0);

  // Now a has 28 bytes left at offset 4 and b has 32 at offset 0, so they differ until b gives up
  // the same 4 bytes.
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_read(a.get(), 4, 1)});
  EXPECT_NE(TARN_SECRET_KEY_comp(a.get(), b.get()), 0);
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_read(b.get(), 4, 1)});
  EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), b.get()), 0);
  // The -1 for a null key is also the answer for a smaller one; only the queued errors tell them
  // apart.
  EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), nullptr), -1);

  // All taken from both: nothing left differs.
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_pull_out(a.get())});
  ASSERT_TRUE(Owned<BUFFER>{TARN_SECRET_KEY_pull_out(b.get())});
  EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), b.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 35}, {89, 144, 13}}));
}

// The first differing byte decides, as unsigned numbers, whatever the bytes after it.
TEST(SecretKey, TheFirstDifferingByteOrdersTwoKeys) {
  const struct {
    size_t at;
    uint8_t mine, theirs;
    int order;
  } rows[] = {
      {0, 0x00, 0xFF, -1}, {0, 0x80, 0x7F, 1}, {5, 0x01, 0x02, -1}, {5, 0xFF, 0x00, 1}, {31, 9, 8, 1}};
  // The row with 0x80 against 0x7F expects 1, where signed bytes would compare as -128 and 127 and
  // give -1.
  for (const auto& row : rows) {
    SCOPED_TRACE(&row - rows);
    Bytes mine = counting(32);
    Bytes theirs = mine;
    mine[row.at] = row.mine;
    theirs[row.at] = row.theirs;
    // For {5, 0x01, 0x02, -1}, byte 6 becomes 0xFF against 0x00, so a comparison that let later
    // bytes weigh more would answer 1. Index 31 has no byte after it.
    if (row.at + 1 < mine.size()) {  // A later difference the other way round.
      mine[row.at + 1] = row.order > 0 ? 0x00 : 0xFF;
      theirs[row.at + 1] = row.order > 0 ? 0xFF : 0x00;
    }
    const Owned<TARN_SECRET_KEY> a{TARN_SECRET_KEY_init(mine.data(), 32)};
    const Owned<TARN_SECRET_KEY> b{TARN_SECRET_KEY_init(theirs.data(), 32)};
    EXPECT_EQ(TARN_SECRET_KEY_comp(a.get(), b.get()), row.order);
    EXPECT_EQ(TARN_SECRET_KEY_comp(b.get(), a.get()), -row.order);
  }
}

TEST(SecretKey, RandomKeysNeedARunningGenerator) {
  EXPECT_FALSE(TARN_SecretKeyRandomBytes(32));
  EXPECT_EQ(last_error(), 4);
  EXPECT_EQ(take_errors(), (Errors{{89, 146, 14}}));

  EXPECT_FALSE(TARN_SecretKeyGenerate(TARN_CIPHER_KUZNYECHIK));
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(take_errors(), (Errors{{89, 140, 16}}));

  // The scripted bytes 100 to 131 must come out as the key unchanged, which shows that generation
  // takes them straight from the generator.
  const ScriptedRandom random{counting(32, 100)};
  const Owned<TARN_SECRET_KEY> key{TARN_SecretKeyGenerate(TARN_CIPHER_GOST28147_89)};
  ASSERT_TRUE(key);
  EXPECT_EQ(clear_bytes(key.get()), counting(32, 100));
  // The generator runs by now, so this refusal is due to the length alone.
  EXPECT_FALSE(TARN_SecretKeyRandomBytes(0));
  EXPECT_EQ(last_error(), 1);
}

}  // namespace
}  // namespace tarnwell
