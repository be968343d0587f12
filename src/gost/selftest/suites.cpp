/*
 * Chains the self-tests of the single algorithms into library-wide ones, with the table checks
 * ahead of the conditional tests that rely on the same tables.
 */
#include "gost/selftest/suites.h"

#include "frame/error/codes/goste.h"
#include "frame/error/codes/gosts.h"
#include "frame/error/failure.h"
#include "gost/curve/built_in.h"
#include "gost/selftest/elliptic.h"
#include "gost/selftest/r3410.h"
#include "gost/selftest/symmetric.h"

namespace tarnwell {

int TARNLIB_check_data_integrity() {
  const Failure fail{Lib::goste, GosteFunction::GOSTE_gamma_fb_check};
  if (!GOSTS_check_data_integrity() || !ECGOST_check_data_integrity() || !GOSTE_check_data_integrity()) {
    return fail(Reason::internal_error);
  }
  return 1;
}

int TARNLIB_check_environment() {
  const Failure fail{Lib::gosts, GostsFunction::self_test};
  // The braced list needs one common type, so a test added here must take no argument and return
  // int, with 0 for failure.
  for (const auto check :
       {TARNLIB_check_data_integrity, GOSTE_simple_subst_check, GOSTE_gamma_check, GOSTE_gamma_fb_check,
        GOSTE_mac_check, GOSTH_check, GOSTS_verify_check, ECGOST_check, ECGOST_DH_check}) {
    if (!check()) return fail(Reason::self_test_failure).with(LastError::internal);
  }
  return 1;
}

int TARNLIB_test_all() { return GOSTE_test() && GOSTH_test() && ECGOST_test(); }

}  // namespace tarnwell
