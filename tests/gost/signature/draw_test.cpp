/*
 * Feeds draw_below with scripted bytes to pin which random values it accepts, redraws or gives up
 * on. A result must lie from 1 to the bound less 1.
 */
#include "gost/signature/draw.h"

#include <gtest/gtest.h>

#include "ossl/number.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

TEST(Draw, AValueOutsideTheRangeIsRedrawnNotReduced) {
  // The bound 0x234 has 10 bits, so a draw takes two bytes and clears the top six bits: fd00
  // becomes 0x100. The last script is rejected four times before 7 is accepted.
  const struct {
    const char* script;
    BN_ULONG value;
  } cases[] = {
      {"0001", 1},
      {"0233", 0x233},
      {"01ff", 0x1ff},
      {"fd00", 0x100},              // The bits above the bound's are dropped.
      {"0234023503ff00000007", 7},  // The bound, above it, far above it, zero.
  };
  for (const auto& c : cases) {
    const ScriptedRandom generator{from_hex(c.script)};
    const Owned<BIGNUM> value = draw_below(new_number(0x234).get());
    ASSERT_TRUE(value) << c.script;
    EXPECT_EQ(::BN_get_word(value.get()), c.value) << c.script;
    // Nothing may be drawn beyond the accepted value.
    EXPECT_TRUE(generator.used_up()) << c.script;
  }
}

TEST(Draw, AFailingOrStuckGeneratorAndAnEmptyRangeFail) {
  // The single value equals the bound, so it is rejected and the redraw finds the script empty.
  const ScriptedRandom failing{from_hex("0234")};
  EXPECT_FALSE(draw_below(new_number(0x234).get()));
  EXPECT_EQ(take_errors().back(), (std::array{3, 141, 69}));

  // This source succeeds but gives zeros forever, so the draw must give up after a limited number
  // of tries.
  const RandomSource stuck = [](uint8_t* output, int length) {
    std::fill_n(output, length, 0);
    return length;
  };
  EXPECT_FALSE(draw_below(new_number(0x234).get(), stuck));
  EXPECT_EQ(take_errors(), (Errors{{3, 141, 69}}));

  // No number from 1 up lies below these bounds.
  for (const char* bound : {"0", "1", "-5"}) {
    EXPECT_FALSE(draw_below(number_from_hex(bound).get(), stuck));
    EXPECT_EQ(take_errors(), (Errors{{3, 141, 13}}));
  }
}

}  // namespace
}  // namespace tarnwell
