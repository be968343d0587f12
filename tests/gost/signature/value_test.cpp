/*
 * Checks how a signature's two numbers are written and read in DER and in two fixed-width layouts.
 * One table drives the round trip through all three forms, and another feeds malformed input to
 * the readers. Failures must leave the caller's value, pointer and output buffer as they were.
 */
#include "gost/signature/value.h"

#include <gtest/gtest.h>

#include "ossl/number.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

using Reader = R3410_SIG* (*)(R3410_SIG**, const uint8_t**, long);

/// r has its top bit set, and s is short.
const std::string r_hex = "80" + std::string(60, '1') + "ff";
const std::string s_hex = std::string(60, '0') + "0102";

R3410_SIG sample() { return {number_from_hex(r_hex.c_str()), number_from_hex(s_hex.c_str())}; }

TEST(SignatureValue, EachFormHasItsLayoutAndOnlyDerMovesThePointer) {
  // In DER r gains a zero byte, as its top bit would make it negative, and s shrinks to 0102. The
  // content is 2 + 33 + 2 + 2 = 39 bytes, or 0x27, and the header makes 41. The fixed layouts keep
  // s at 32 bytes and differ in which number comes first.
  const struct {
    int (*write)(const R3410_SIG*, uint8_t**, int);
    Reader read;
    std::string encoding;
    ptrdiff_t advance;
  } forms[] = {
      {[](const R3410_SIG* value, uint8_t** out, int) { return i2d_R3410_SIG(value, out); }, d2i_R3410_SIG,
       "3027022100" + r_hex + "02020102", 41},
      {i2d_GOSTS_SIG_TLS, d2i_GOSTS_SIG_TLS, r_hex + s_hex, 0},
      {i2d_CP_R3410_SIG, d2i_CP_R3410_SIG, s_hex + r_hex, 0},
  };
  const R3410_SIG value = sample();
  for (const auto& form : forms) {
    SCOPED_TRACE(form.encoding);
    // A null output pointer asks for the length alone, which sizes the buffer for the second call.
    Bytes written(form.write(&value, nullptr, 32));
    uint8_t* out = written.data();
    EXPECT_EQ(form.write(&value, &out, 32), std::ssize(written));
    EXPECT_EQ(to_hex(written), form.encoding);
    EXPECT_EQ(out - written.data(), form.advance);

    const uint8_t* in = written.data();
    R3410_SIG* stored = nullptr;
    // The reader returns the new value and also stores it through its first argument. Both are the
    // same object, so only one of them may own it.
    const Owned<R3410_SIG> read{form.read(&stored, &in, written.size())};
    ASSERT_TRUE(read);
    EXPECT_EQ(stored, read.get());
    EXPECT_EQ(in - written.data(), form.advance);
    EXPECT_EQ(::BN_cmp(read->r.get(), value.r.get()), 0);
    EXPECT_EQ(::BN_cmp(read->s.get(), value.s.get()), 0);

    in = written.data();
    EXPECT_EQ(form.read(&stored, &in, written.size()), read.get()) << "a given value is reused";
  }
}

TEST(SignatureValue, ANumberThatIsAbsentOrTooLongIsNotWritten) {
  const R3410_SIG value = sample();
  const R3410_SIG empty;
  Bytes output(64);
  uint8_t* out = output.data();
  // r fills 32 bytes, so a width of 31 can't hold it.
  EXPECT_EQ(i2d_GOSTS_SIG_TLS(&value, &out, 31), 0);
  EXPECT_EQ(i2d_CP_R3410_SIG(&value, &out, 31), 0);
  EXPECT_EQ(i2d_R3410_SIG(&empty, &out), 0);
  EXPECT_EQ(output, Bytes(64));
}

TEST(SignatureValue, MalformedInputLeavesTheCallersValueAndPointer) {
  const Errors bad_der{{65, 118, 4}};
  const Errors bad_length{{78, 119, 12}};
  // The first input announces 6 bytes of content and carries 5. The 96 bytes at the end would
  // split evenly into two numbers, and are still refused because the length must be 64.
  const struct {
    Reader read;
    Bytes input;
    Errors errors;
  } cases[] = {
      {d2i_R3410_SIG, from_hex("30060201010201"), bad_der},          // Cut.
      {d2i_R3410_SIG, from_hex("3003020101"), bad_der},              // No s.
      {d2i_R3410_SIG, from_hex("3009020101020101020101"), bad_der},  // A third number.
      {d2i_R3410_SIG, from_hex("3006020181020101"), bad_der},        // A negative r.
      {d2i_R3410_SIG, from_hex("30060201010201ff"), bad_der},        // A negative s.
      {d2i_R3410_SIG, {}, bad_der},
      {d2i_GOSTS_SIG_TLS, Bytes(63), bad_length},
      {d2i_GOSTS_SIG_TLS, {}, bad_length},
      {d2i_CP_R3410_SIG, Bytes(96), bad_length},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_hex(c.input));
    // The target lives on the stack, so a reader that freed or replaced it on failure would do
    // real damage.
    R3410_SIG value = sample();
    R3410_SIG* target = &value;
    const uint8_t* in = c.input.data();
    EXPECT_EQ(c.read(&target, &in, c.input.size()), nullptr);
    EXPECT_EQ(take_errors(), c.errors);
    EXPECT_EQ(in, c.input.data());
    EXPECT_EQ(target, &value);
    EXPECT_TRUE(::BN_is_word(value.s.get(), 0x0102));
    EXPECT_EQ(::ERR_peek_error(), 0U);
  }
}

// At 32 bytes each number may take 2 + 33, so 70 bytes and a 2-byte header make 72. At 64 bytes
// the content is 2 * (2 + 65) = 134, above the 127 that a single length byte can express, so the
// header takes 3 bytes and the total is 137.
TEST(SignatureValue, TheLongestDerNeedsALongLengthAt512Bits) {
  EXPECT_EQ(signature_size(SignatureForm::der, 32), 72);
  EXPECT_EQ(signature_size(SignatureForm::der, 64), 137);
}

}  // namespace
}  // namespace tarnwell
