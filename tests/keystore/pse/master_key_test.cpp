/*
 * Checks that a 32-byte master key is split into XOR shares, joined again, and stored with some
 * shares kept apart as masks. Scripted random bytes make the shares predictable, so a whole block
 * can be compared with one built by hand. A stored block has a marker byte, a share count, a
 * four-byte check value and then the shares. Tests of failure start from a record that already
 * holds a key, to show that a refused input also clears the old one.
 */
#include "keystore/pse/master_key.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/hex.h"
#include "support/random.h"
#include "support/scratch.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

class MasterKey : public testing::Test {
 protected:
  /// The key in `record`, or nothing.
  Bytes loaded() const {
    // Opening an empty record may queue errors, which are dropped here. Tests that care about the
    // errors of an earlier call must therefore take them before calling this.
    const ClearKey clear{record};
    take_errors();
    return clear ? Bytes(clear.data(), clear.data() + 32) : Bytes{};
  }

  // Calls the splitter twice: with a null output it only reports the length, then it fills a block
  // of that size.
  Bytes split(int shares) const {
    int length = 0;
    EXPECT_EQ(PSE_mkey_split(key.data(), shares, nullptr, &length, sbox), 1);
    Bytes block(length);
    EXPECT_EQ(PSE_mkey_split(key.data(), shares, block.data(), &length, sbox), 1);
    return block;
  }

  /// Into a record that holds a key already.
  int merge(const Bytes& block) {
    GOSTE_KEY_init(&record, drawn.data());
    return PSE_mkey_merge(&record, block.data(), static_cast<int>(block.size()), sbox);
  }

  // The order of these members matters: `key` and `drawn` come from `random`, and `script` replays
  // `drawn`.
  TestRandom random;
  const Bytes key = random.bytes(32);
  const Bytes drawn = random.bytes(4096);
  const ScriptedRandom script{drawn};
  const uint8_t* const sbox = CP_GOSTE_get_sbox_A();
  GOSTE_KEY record;
};

TEST_F(MasterKey, IsSplitIntoABlockOfTheStoredLayout) {
  Bytes last = key;
  // `i % 32` folds both random shares into the key, bytes 0 to 31 and then 32 to 63, so that the
  // XOR of all three shares is the key again.
  for (size_t i = 0; i < 64; ++i) last[i % 32] ^= drawn[i];
  const std::string mac = output_of(
      "openssl dgst -engine gost -binary -mac gost-mac -macopt hexkey:" + to_hex(key) + " 2>/dev/null",
      "Tarnwell master key check block.");
  EXPECT_EQ(to_hex(split(3)),
            "2203" + to_hex(bytes_of(mac)) + to_hex(ByteView{drawn}.first(64)) + to_hex(last));

  // The count is stored in one byte, so 256 shares cannot be written. Length starts at 1 to make
  // its reset to 0 visible.
  int length = 1;
  EXPECT_EQ(PSE_mkey_split(key.data(), 256, nullptr, &length, sbox), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(take_errors(), (Errors{{74, 118, 74}}));
}

TEST_F(MasterKey, IsJoinedOnlyFromAWholeUndamagedBlock) {
  const Bytes block = split(3);
  for (size_t i = 0; i < block.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(merge(Bytes(block.begin(), block.begin() + i)), 0);
    EXPECT_EQ(take_errors(), (Errors{{74, 111, 74}, {74, 111, 74}}));
    EXPECT_EQ(loaded(), Bytes{});

    Bytes damaged = block;
    damaged[i] ^= 0x80;
    EXPECT_EQ(merge(damaged), 0);
    // Damage in the two header bytes is caught by the layout: count 3 becomes 131, which needs 6 +
    // 131 * 32 = 4198 bytes where there are 102. Later damage shows only when the check value
    // differs.
    EXPECT_EQ(take_errors(), (Errors{{74, 111, i < 2 ? 74 : 100}, {74, 111, 74}}));
    EXPECT_EQ(loaded(), Bytes{});
  }

  // No shares would join to the zero key, whose check value anybody can compute.
  const StoredMac forged = *check_value_of(Bytes(32).data(), sbox);
  EXPECT_EQ(merge(from_hex("2200" + to_hex(forged))), 0);

  // Three shares end at byte 6 + 3 * 32 = 102, and what follows is ignored.
  Bytes longer = block;
  longer.push_back(0xFF);
  EXPECT_EQ(merge(longer), 1);
  EXPECT_EQ(loaded(), key);
}

TEST_F(MasterKey, KeepsAsManySharesApartAsThereIsRoomFor) {
  // Stored bytes plus masks make up the whole block, 6 + 8 * 32 = 262 for eight shares. Room
  // counts in whole shares, so 16 gives none, and one share always stays in the stream, so 300
  // gives 7 * 32 = 224. A request for 1 share is raised to two, and one for 9 is cut to eight.
  const struct {
    int shares, room, stored, masks;
  } cases[] = {{8, 32, 230, 32},  {8, 64, 198, 64}, {8, 16, 262, 0}, {8, -32, 262, 0},
               {8, 300, 38, 224}, {1, 64, 38, 32},  {9, 0, 262, 0}};
  for (const auto& expected : cases) {
    SCOPED_TRACE(testing::Message{} << expected.shares << " shares, room " << expected.room);
    const Owned<BIO> stream{::BIO_new(::BIO_s_mem())};
    // A negative room cannot size a vector, and an empty one may have a null pointer.
    Bytes masks(std::max(expected.room, 1));
    int length = expected.room;
    ASSERT_EQ(PSE_save_mkey_bio_ex(stream.get(), key.data(), masks.data(), &length, sbox, expected.shares),
              1);
    EXPECT_EQ(BIO_pending(stream.get()), expected.stored);
    EXPECT_EQ(length, expected.masks);
    EXPECT_EQ(PSE_load_mkey_bio(stream.get(), &record, masks.data(), length, sbox), 1);
    EXPECT_EQ(loaded(), key);
  }
}

TEST_F(MasterKey, IsNotLoadedFromAFileThatDoesNotFitItsMasks) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "mk.db3";
  // Larger than 257, the longest length claimed for it below.
  Bytes masks(300);
  int length = 32;
  ASSERT_EQ(PSE_generate_mkey(path.c_str(), masks.data(), &length, SboxId::cryptopro_a), 1);
  EXPECT_EQ(content_of(path).size(), 230U);

  const std::pair<std::string, int> cases[] = {
      {path, 0},
      {path, -1},
      {path, 257},
      {scratch / "missing", 32},
      {scratch.write("empty", ""), 32},
      {scratch.write("unmarked", '#' + content_of(path).substr(1)), 32}};
  for (const auto& [file, masks_length] : cases) {
    // Loading the good file first gives the record a key, so the empty result below proves that
    // the failed load cleared it.
    ASSERT_EQ(PSE_load_mkey(path.c_str(), &record, masks.data(), 32, sbox), 1);
    EXPECT_EQ(loaded(), Bytes(drawn.begin(), drawn.begin() + 32));
    EXPECT_EQ(PSE_load_mkey(file.c_str(), &record, masks.data(), masks_length, sbox), 0);
    EXPECT_EQ(take_errors(), (Errors{{74, 111, 74}}));
    EXPECT_EQ(loaded(), Bytes{});
  }
}

TEST_F(MasterKey, GivesNoMasksWhenItIsNotSaved) {
  const ScratchDirectory scratch;
  // Writes to this device fail for lack of space, but a buffered stream may notice only when
  // flushed, so success must not be reported before that.
  const Owned<BIO> full{::BIO_new_file("/dev/full", "w")};
  Bytes masks(32);
  int to_stream = 32;
  int to_file = 32;
  EXPECT_EQ(PSE_save_mkey_bio(full.get(), key.data(), masks.data(), &to_stream, sbox), 0);
  EXPECT_EQ(PSE_save_mkey((scratch / "").c_str(), key.data(), masks.data(), &to_file, sbox), 0);
  EXPECT_EQ(take_errors(), (Errors{{74, 118, 74}, {74, 118, 74}}));
  EXPECT_EQ(to_stream, 0);
  EXPECT_EQ(to_file, 0);
  // Masks are of no use without the shares they belong to, so a failed save must leave none
  // behind.
  EXPECT_EQ(masks, Bytes(32));
}

}  // namespace
}  // namespace tarnwell
