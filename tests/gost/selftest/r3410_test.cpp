/*
 * Flips single bits in the read-only parameter tables and expects the integrity check to notice.
 * It then shows that verification is refused while a table is damaged, and that the verdict
 * outlives the repair until the clock moves on.
 */
#include "gost/selftest/r3410.h"

#include <gtest/gtest.h>

#include "gost/r3410/examples.h"
#include "gost/r3410/verify.h"
#include "gost/selftest/suites.h"
#include "support/errors.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

TEST(R3410SelfTests, TheIntegrityCheckCoversEveryTable) {
  const StoppedClock clock;
  for (int id = 1; id <= 10; ++id) {
    const ParamSet set = *find_param_set(ParamSetId{id});
    for (const ByteView table : {set.p, set.q, set.a}) {
      // A set may lack a table, and back() on an empty view is undefined.
      if (table.empty()) continue;
      ASSERT_EQ(GOSTS_check_data_integrity(), 1);
      // Damaging the last byte shows that the check reaches the table's end. Flipping the same bit
      // again restores it, which the ASSERT of the next round confirms.
      flip_read_only_bit(&table.back());
      EXPECT_EQ(TARNLIB_check_data_integrity(), 0) << id;
      EXPECT_EQ(take_errors(), (Errors{{72, 115, 12}, {72, 104, 12}}));
      flip_read_only_bit(&table.back());
    }
  }
}

TEST(R3410SelfTests, ADamagedTableStopsVerificationUntilItIsRestored) {
  const StoppedClock clock;
  const KnownAnswer example = annex_example();
  const Owned<GOSTS> key = annex_key();
  const Bytes e = example.bytes("e");
  const Bytes signature = from_hex(example.text("r") + example.text("s"));
  const auto verify = [&] { return GOSTS_verify(Nid::undef, key.get(), e.data(), 32, signature.data(), 64); };

  flip_read_only_bit(GOSTS_get_p_parameter());
  EXPECT_EQ(verify(), 0);
  EXPECT_EQ(last_error(), 12);
  EXPECT_EQ(take_errors(), (Errors{{72, 115, 12}, {78, 137, 11}, {78, 113, 3}}));
  flip_read_only_bit(GOSTS_get_p_parameter());

  EXPECT_EQ(TARNLIB_check_environment(), 0) << "the verdict stands for the rest of the second";
  // No entry of the integrity check appears this time, because the stored verdict is used and the
  // tables are not read again.
  EXPECT_EQ(take_errors(), (Errors{{78, 137, 11}, {78, 140, 11}}));
  clock.advance(1);
  EXPECT_EQ(verify(), 1);
}

}  // namespace
}  // namespace tarnwell
