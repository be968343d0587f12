/*
 * Runs the elliptic-curve self-tests under a clock that moves only when told to, and shows what
 * their failure blocks. A verdict holds for one clock second, so a test that changes a table must
 * advance the clock before the tests look again. Operations consult that verdict before they work.
 */
#include "gost/selftest/elliptic.h"

#include <gtest/gtest.h>

#include "gost/selftest/suites.h"
#include "support/ecgost.h"
#include "support/self_tests.h"

namespace tarnwell {
namespace {

TEST(EllipticSelfTests, OnlyTheSuitesNeedAGenerator) {
  const StoppedClock clock;
  EXPECT_TRUE(ECGOST_check() && ECGOST_check_verify() && ECGOST_DH_check());
  EXPECT_EQ(take_errors(), Errors{});
  // Each call must return false for the next one to be evaluated, so this line proves that all
  // three fail without a generator.
  EXPECT_FALSE(ECGOST_test() || ECGOST_DH_test() || TARNLIB_test_all());

  const ScriptedRandom random = ample_random();
  EXPECT_TRUE(ECGOST_test() && ECGOST_DH_test());
}

TEST(EllipticSelfTests, AFailureStopsEveryOperationForThatSecond) {
  const StoppedClock clock;
  const ScriptedRandom random = ample_random();
  const Owned<ECGOST> key = fresh_key(ECGOST_get_cp256a());
  const Owned<ECDH> party{ECGOST_dup_ECDH(key.get())};
  const Bytes digest(32, 1);
  const Bytes signature = sign(raw_form, key.get(), digest);
  {
    const DamagedTable damage{GOSTH_sbox};  // The curves' digest is taken with it.
    clock.advance(1);
    EXPECT_FALSE(ECGOST_check() || ECGOST_check_verify() || ECGOST_DH_check());
    EXPECT_EQ(last_error(), 12);
    take_errors();
  }
  // The table is whole again here, but the failed verdict of this second still stands, so signing
  // returns nothing.
  EXPECT_EQ(sign(raw_form, key.get(), digest), Bytes{});
  EXPECT_EQ(take_errors(),
            (Errors{{78, 140, 11}, {75, 125, 12}, {75, 125, 75}, {75, 126, 12}, {75, 126, 75}}));
  EXPECT_EQ(verify(raw_form, key.get(), digest, signature), 0);
  EXPECT_EQ(take_errors(), (Errors{{78, 140, 11}, {75, 131, 12}, {75, 131, 75}}));
  EXPECT_FALSE(ECGOST_key_pair_generation(key.get()) || ECDH_generate_key(party.get()) ||
               ECDH_compute_key(key->Q(), party.get()) ||
               CP_ECDH_compute_key(key->Q(), nullptr, party.get()) || TARNLIB_check_environment());

  // A new second makes the tests due again, and they now find the restored table.
  clock.advance(1);
  EXPECT_EQ(verify(raw_form, key.get(), digest, sign(raw_form, key.get(), digest)), 1);
  EXPECT_EQ(TARNLIB_check_environment(), 1);
}

}  // namespace
}  // namespace tarnwell
