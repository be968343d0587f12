/*
 * Compares fingerprints and HMACs with published values and the gost engine, whose GOST digest
 * must come out reversed here, and checks that bad arguments give null.
 */
#include "gost/evp/fingerprint.h"

#include <gtest/gtest.h>

#include "support/ecgost.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

TEST(Fingerprints, AreThePublishedValuesAndReversedForGost) {
  EXPECT_EQ(
      Owned<BUFFER> { FINGER_PRINT_get_hex(Nid{4}, "abc", 3) } -> text(),
      "90:01:50:98:3c:d2:4f:b0:d6:96:3f:7d:28:e1:7f:72");  // RFC 1321
  EXPECT_EQ(to_hex(taken(HMAC_get(Nid{64}, "Jefe", 4, "what do ya want for nothing?", 28))),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");  // RFC 2202
  EXPECT_EQ(taken(FINGER_PRINT_get(Nid{391}, "abc", 3)),
            reversed(ask_gost_engine("dgst", "-md_gost12_256 -binary", bytes_of("abc"))));

  // The first call names an unusable digest, the second a negative key length; each adds one
  // error, in this order.
  EXPECT_EQ(FINGER_PRINT_get_hex(Nid{44}, "abc", 3), nullptr);
  EXPECT_EQ(HMAC_get(Nid{64}, "key", -1, "abc", 3), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 237, 66}, {66, 234, 66}}));
}

}  // namespace
}  // namespace tarnwell
