/*
 * Checks that keys and private numbers held in masked form come back unchanged, that damage to the
 * masked bytes is noticed, and that masks are renewed as time passes. The MaskedKey tests share a
 * record initialised under a stopped clock, so its mask changes only when a test moves the time.
 * The MaskedNumber tests cover copying, writing to fixed-size buffers and failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gost/cipher/goste_modes.h"
#include "gost/mask/masked_key.h"
#include "gost/mask/masked_number.h"
#include "ossl/number.h"
#include "support/errors.h"
#include "support/gost28147.h"
#include "support/hex.h"
#include "support/scripted_random.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

class MaskedKey : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GOSTE_KEY_init(record.get(), key.data()), 1); }

  // Declared first so that time already stands still when the record is created and masked.
  const StoppedClock clock;
  const Bytes key = TestRandom{}.bytes(32);
  const Owned<GOSTE_KEY> record{GOSTE_KEY_new()};
};

TEST_F(MaskedKey, MasksAndUnmasksInPlaceOnceEachWay) {
  const std::string masked = to_hex(record->key);
  EXPECT_NE(masked, to_hex(key));
  // Masking a masked key must change nothing; applying the mask again would spoil the stored
  // bytes.
  EXPECT_EQ(GOSTE_KEY_mask(record.get()), 1);
  EXPECT_EQ(to_hex(record->key), masked);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GOSTE_KEY_unmask(record.get()), 1);
    EXPECT_EQ(to_hex(record->key), to_hex(key));
  }
  // The source is the record's own buffer, so initialisation has to cope with input that overlaps
  // its output. The clock hasn't moved, so the same masked bytes return.
  EXPECT_EQ(GOSTE_KEY_init(record.get(), record->key.data()), 1);
  EXPECT_EQ(to_hex(record->key), masked);
}

TEST_F(MaskedKey, MaskIsRenewedAfterTwoSecondsOrAStepBack) {
  GOSTE context = keyed_context(GosteMode::ecb, 1, key, {}, SelTabA);
  Bytes block(8);
  // One second is too little; the second step makes two and renews. The count then starts again,
  // so the third step does nothing, and going back five seconds renews at once.
  for (const auto& [seconds, renewed] : {std::pair{1, false}, {1, true}, {1, false}, {-5, true}}) {
    const std::string old_in_context = to_hex(context.mask);
    const std::string old_in_record = to_hex(record->mask);
    clock.advance(seconds);
    ASSERT_EQ(GOSTE_update(&context, block.data(), nullptr, 8), 8);
    ASSERT_TRUE(GOSTE_KEY_unmask(record.get()) && GOSTE_KEY_mask(record.get()));
    EXPECT_EQ(to_hex(context.mask) != old_in_context, renewed);
    EXPECT_EQ(to_hex(record->mask) != old_in_record, renewed);
    EXPECT_EQ(to_hex(bytes_at(ClearKey{context}.data(), 32)), to_hex(key));
  }
}

TEST_F(MaskedKey, AnyChangedByteFailsTheUnmasking) {
  for (size_t i = 0; i < 32; ++i) {
    GOSTE_KEY damaged = *record;
    // Flips one bit per byte, for example bit 1 of byte 9, in a copy, so the fixture's record
    // stays intact.
    damaged.key[i] ^= 1 << i % 8;
    EXPECT_EQ(GOSTE_KEY_unmask(&damaged), 0);
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors(), (Errors{{74, 143, 12}, {74, 142, 12}}));
  }
}

TEST_F(MaskedKey, NeverMaskLeavesTheKeyClearAndUnchecked) {
  // The flag must be set before the key is initialised again, because SetUp has already masked it.
  record->flags = KeyFlag::never_mask;
  ASSERT_EQ(GOSTE_KEY_init(record.get(), key.data()), 1);
  EXPECT_EQ(to_hex(record->key), to_hex(key));
  record->key[0] ^= 1;
  EXPECT_EQ(GOSTE_KEY_unmask(record.get()), 1);
}

TEST_F(MaskedKey, OnlyTheUpperCaseFormsReportNull) {
  // All three must return false, or the short-circuit would skip the rest. GOSTE_KEY_crc_check
  // stays silent here, unlike the three functions below.
  EXPECT_FALSE(GOSTE_key_mask(nullptr) || GOSTE_key_unmask(nullptr) || GOSTE_KEY_crc_check(nullptr));
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_FALSE(GOSTE_KEY_mask(nullptr) || GOSTE_KEY_unmask(nullptr) || GOSTE_KEY_crc_calc(nullptr));
  EXPECT_EQ(take_errors(), (Errors{{74, 141, 12}, {74, 142, 12}, {74, 143, 12}}));
}

TEST(Masking, LeavesTheProcessRandSequenceAlone) {
  std::srand(7);
  const int expected = std::rand();
  // Seeding again rewinds the sequence. If masking called rand() or srand(), the next value would
  // no longer be the expected first one.
  std::srand(7);
  const Bytes key = TestRandom{}.bytes(32);
  run_whole(keyed_context(GosteMode::cryptopro_cfb, 1, key, {}, SelTabA), Bytes(2000));
  EXPECT_FALSE(MaskedNumber{key}.mask.empty());
  EXPECT_EQ(std::rand(), expected);
}

TEST(MaskedNumbers, CopiesUnmaskToTheSameValue) {
  for (const char* hex :
       {"0", "102", "-102", "1ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100"}) {
    const Owned<BIGNUM> value = number_from_hex(hex);
    Owned<MaskedNumber> masked{BN_mask(value.get())};
    // The copy is made before reset frees the original, so it must not depend on the original's
    // storage. The longest value has 257 bits, one more than 32 bytes hold.
    masked.reset(BN_dup_masked(masked.get()));
    const Owned<BIGNUM> clear{BN_unmask(masked.get())};
    ASSERT_TRUE(clear);
    EXPECT_EQ(::BN_cmp(clear.get(), value.get()), 0) << hex;
  }
  const Bytes value = TestRandom{}.bytes(32);
  EXPECT_NE(to_hex(MaskedNumber{value}.digits), to_hex(value));
}

TEST(MaskedNumbers, AreWrittenRightAlignedOrNotAtAll) {
  const MaskedNumber number{from_hex("0102")};
  for (const size_t size : {2, 4, 32, 64}) {
    const std::string expected = std::string(2 * size - 4, '0') + "0102";
    Bytes out(size, 0xEE);
    EXPECT_TRUE(number.unmask_into(out));
    EXPECT_EQ(to_hex(out), expected);
    out.assign(size, 0xEE);
    // The result is the length of the value, 2, whatever the buffer size. The 0xEE filling shows
    // up wherever the leading zeros weren't written.
    EXPECT_EQ(BN_bn2bin_n(&number, out.data(), size), 2);
    EXPECT_EQ(to_hex(out), expected);
  }
  Bytes out{0xEE};
  // With too little room BN_bn2bin_n leaves the buffer alone, whereas a failing unmask_into clears
  // it. A negative number is refused as well.
  EXPECT_EQ(BN_bn2bin_n(&number, out.data(), 1), 0);
  EXPECT_EQ(out, Bytes{0xEE});
  EXPECT_FALSE(number.unmask_into(out));
  EXPECT_FALSE(MaskedNumber{*number_from_hex("-1")}.unmask_into(out));
  EXPECT_EQ(out, Bytes{0});
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(MaskedNumbers, AnyChangedByteFailsTheUnmasking) {
  for (size_t i = 0; i < 32; ++i) {
    // The value has 14 bytes, yet damage at positions up to 31 is noticed, so the check covers the
    // padding too.
    MaskedNumber number{TestRandom{}.bytes(14)};
    number.digits[i] ^= 0x40;
    Bytes out(14, 0xEE);
    EXPECT_FALSE(number.unmask_into(out));
    EXPECT_EQ(out, Bytes(14));
    EXPECT_EQ(BN_unmask(&number), nullptr);
    EXPECT_EQ(last_error(), 12);
    EXPECT_EQ(take_errors(), (Errors{{74, 142, 12}, {74, 142, 12}}));
  }
}

TEST(RandomNumber, IsTheGeneratorsBytesBigEndian) {
  const ScriptedRandom generator{from_hex("000102")};
  const Owned<BIGNUM> value = new_number();
  EXPECT_EQ(BN_rand_bytes(value.get(), 3), 1);
  EXPECT_EQ(::BN_get_word(value.get()), 0x0102U);
  // The three scripted bytes are used up, so the next request must fail and not return a number.
  EXPECT_EQ(BN_rand_bytes(value.get(), 1), 0);
  EXPECT_EQ(ERR_check_error({Lib{3}, 141, 69}), 1);
}

}  // namespace
}  // namespace tarnwell
