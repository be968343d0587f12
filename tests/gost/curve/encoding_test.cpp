/*
 * Checks that curve points survive the trip to bytes or hexadecimal text and back, in the prefixed
 * form (00, 02, 03, 04) and in the bare form of the CP_ functions. `read` and `written` wrap the
 * library's readers and writers so that results are owned and a missing buffer turns into a
 * comparable word. Known generators fix the expected bytes, while later cases feed in infinity,
 * short or malformed input, a composite modulus and numbers too wide for their field. Where a
 * refusal reports errors, `take_errors` compares the whole list.
 */
#include "gost/curve/encoding.h"

#include <gtest/gtest.h>

#include "gost/curve/modular.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

using Reader = ECPOINT*(ECPOINT**, const uint8_t*, int, ECURVE*);

Owned<ECPOINT> read(Reader* reader, const std::string& hex, ECURVE* curve) {
  const Bytes bytes = from_hex(hex);
  // The null first argument names no existing point to fill, so the returned handle can own what
  // the reader creates.
  return Owned<ECPOINT>{reader(nullptr, bytes.data(), static_cast<int>(bytes.size()), curve)};
}

std::string written(BUFFER* result) {
  // Takes over the buffer and frees it once the digits are copied; a null result reads as "none",
  // so a refused write shows up as an ordinary mismatch.
  return result ? to_hex(Owned<BUFFER> { result } -> bytes()) : "none";
}

TEST(PointEncoding, EveryFormCarriesThePublishedGenerators) {
  for (const TestCurve& row : test_curves()) {
    const KnownAnswer published = row.published();
    SCOPED_TRACE(published.where);
    const auto curve = make_curve(row.definition);
    const std::string plain = "04" + published.text("x") + published.text("y");
    // The prefix carries the parity of y, which is the lowest bit of its last byte because the
    // published numbers are big-endian: a y ending in 1f gives 03.
    const std::string compressed = (published.bytes("y").back() % 2 ? "03" : "02") + published.text("x");
    // No prefix here: x, then y, each with its least significant byte first.
    const std::string cryptopro =
        to_hex(reversed(published.bytes("x"))) + to_hex(reversed(published.bytes("y")));

    EXPECT_EQ(written(ECPOINT_point2bin(curve->generator(), PointForm::compressed)), compressed);
    EXPECT_EQ(written(CP_ECPOINT_point2bin(curve->generator())), cryptopro);
    // The extra ff after a full-length point must be ignored, not refused or taken into y.
    EXPECT_EQ(to_hex(read(ECPOINT_bin2point, plain + "ff", curve.get()).get()), plain);
    EXPECT_EQ(to_hex(read(ECPOINT_bin2point, compressed, curve.get()).get()), plain);
    EXPECT_EQ(to_hex(read(CP_ECPOINT_bin2point, cryptopro, curve.get()).get()), plain);

    const auto even = make_point(curve.get(), "02" + published.text("x"));
    const auto odd = make_point(curve.get(), "03" + published.text("x"));
    // The same x under 02 and 03 yields opposite points, so their y coordinates add up to 0 modulo
    // p.
    EXPECT_TRUE(::BN_is_zero(Modulo{curve->p()}.sum(even->Y(), odd->Y()).get()));
  }
}

TEST(PointEncoding, ReadsInfinityOnCurvesOfBothTypes) {
  for (const CoordinateType type : {CoordinateType::affine, CoordinateType::projective}) {
    const Owned<ECURVE> curve{ECURVE_init_ex(ECGOST_get_cp256a(), type)};
    const auto point = read(ECPOINT_bin2point, "00", curve.get());
    EXPECT_EQ(point->type(), type);
    EXPECT_TRUE(ECPOINT_is_infinity(point.get()));
    EXPECT_EQ(written(ECPOINT_point2bin(point.get(), PointForm::compressed)), "00");
    // 128 zero digits are two coordinates of 32 zero bytes; the bare form has no prefix, so the
    // pair (0, 0) itself stands for infinity.
    EXPECT_TRUE(ECPOINT_is_infinity(read(CP_ECPOINT_bin2point, std::string(128, '0'), curve.get()).get()));
  }
}

TEST(PointEncoding, RefusesShortAndMalformedInputAndLeavesThePoint) {
  const auto curve = make_curve(ECGOST_get_gost3410_2012_256_paramSetA());
  const std::string x_of_order_2 = points_outside_subgroup(curve.get()).text("order_2_x");
  const Errors refused{{75, 117, 75}};
  const Errors no_root{{3, 121, 3}, {75, 115, 75}, {75, 117, 75}};
  // On a 256-bit curve 04 needs 64 bytes after it and 02 needs 32, so 126 and 62 digits are each
  // one byte short. The 06 case has the full length and fails for its prefix. A point of order 2
  // has y = 0, which is even, so 03 asks for a root that does not exist.
  const std::tuple<Reader*, std::string, Errors> cases[] = {
      {ECPOINT_bin2point, "", refused},
      {ECPOINT_bin2point, "04" + std::string(126, '1'), refused},
      {ECPOINT_bin2point, "02" + std::string(62, '1'), refused},
      {ECPOINT_bin2point, "06" + std::string(128, '1'), {{75, 117, 12}, {75, 117, 75}}},
      {ECPOINT_bin2point, "03" + x_of_order_2, no_root},
      {CP_ECPOINT_bin2point, std::string(126, '1'), refused},
  };
  // All refusals share this one copy of the generator through `cursor`; a reader that cleared or
  // half filled it before failing would show in the comparison after the loops.
  ECPOINT point{*curve->generator()};
  ECPOINT* cursor = &point;
  for (const auto& [reader, hex, errors] : cases) {
    const Bytes bytes = from_hex(hex);
    EXPECT_EQ(reader(&cursor, bytes.data(), static_cast<int>(bytes.size()), curve.get()), nullptr) << hex;
    EXPECT_EQ(take_errors(), errors) << hex;
  }
  for (const char* text : {"", "0", "000", "04", "041", "02", "05ab", "14ab", "04xyxy"}) {
    EXPECT_EQ(ECPOINT_hex2point(&cursor, text, curve.get()), nullptr) << text;
    EXPECT_EQ(take_errors(), (Errors{{75, 116, 75}})) << text;
  }
  EXPECT_EQ(ECPOINT_cmp(cursor, curve->generator()), 0);

  const auto of_order_2 = read(ECPOINT_bin2point, "02" + x_of_order_2, curve.get());
  EXPECT_EQ(written(ECPOINT_point2bin(of_order_2.get(), PointForm::compressed)), "02" + x_of_order_2);
}

TEST(PointEncoding, ACompressedBaseOverACompositePIsRefused) {
  // The square of a prime has no number with Jacobi symbol -1, however long the search.
  const auto prime = number(ECGOST_get_secp112r2()->p);
  // p is 224 bits wide once squared, so the base point below needs 28 bytes, or 56 digits, after
  // its prefix to get past the length check to the root search.
  CurveNumbers numbers{new_number(), new_number(1), new_number(5), new_number(7)};
  ASSERT_TRUE(::BN_sqr(numbers.p.get(), prime.get(), new_number_context().get()));
  const Owned<ECURVE> curve{ECURVE_new(CoordinateType::projective)};

  EXPECT_FALSE(ECURVE_set_explicit(curve.get(), std::move(numbers), from_hex("02" + std::string(56, '1'))));
  EXPECT_EQ(take_errors(), (Errors{{3, 121, 3}, {75, 115, 75}, {75, 117, 75}}));
}

TEST(PointEncoding, FillsAPointInPlaceAndWritingMakesItAffine) {
  const auto curve = make_curve(ECGOST_get_secp112r2());
  ECPOINT* cursor = nullptr;
  // With a null cursor a point is created, stored there and also returned, so `point` and `cursor`
  // name one object with one owner. The temporary curve handle ends with this statement, and the
  // next call must give the point its new curve.
  const Owned<ECPOINT> point{ECPOINT_hex2point(&cursor, "00", make_curve(nullptr).get())};
  ASSERT_EQ(cursor, point.get());
  // Three digits follow the prefix and are split in the middle, rounding down: x is 1 and y is 23.
  ASSERT_EQ(ECPOINT_hex2point(&cursor, "04123", curve.get()), point.get());
  EXPECT_EQ(point->curve(), curve.get());
  EXPECT_TRUE(::BN_is_word(point->X(), 1) && ::BN_is_word(point->Y(), 0x23) && ::BN_is_one(point->Z()));

  // The field has 14 bytes, so 1 is written as 01 and 13 zero bytes.
  EXPECT_EQ(written(CP_ECPOINT_point2bin(point.get())),
            "01" + std::string(26, '0') + "23" + std::string(26, '0'));
  EXPECT_EQ(point->type(), CoordinateType::affine);

  // Text may hold 30 digits, or 15 bytes, per coordinate; the refusal comes on writing, where 14
  // bytes are the limit.
  EXPECT_EQ(to_hex(make_point(curve.get(), "04" + std::string(60, '1')).get()), "none");
  EXPECT_EQ(take_errors(), (Errors{{75, 118, 75}}));
}

TEST(PointEncoding, ANumberIsPaddedOrNotWrittenAtAll) {
  Bytes out(3, 0xee);
  // Four bytes do not fit in three: the result is 0 and the output keeps its old bytes, not a
  // truncated number.
  EXPECT_EQ(ECGOST_bn2bin(number("01020304").get(), out.data(), 3), 0);
  EXPECT_EQ(to_hex(out), "eeeeee");
  EXPECT_EQ(ECGOST_bn2bin(number("0102").get(), out.data(), 3), 3);
  EXPECT_EQ(to_hex(out), "000102");

  // A negative number has no unsigned form, and its magnitude must not pass for it.
  const Owned<BIGNUM> negative = number("05");
  ::BN_set_negative(negative.get(), 1);
  EXPECT_EQ(ECGOST_bn2bin(negative.get(), out.data(), 3), 0);
  EXPECT_EQ(to_hex(out), "000102");
}

}  // namespace
}  // namespace tarnwell
