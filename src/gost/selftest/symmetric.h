// The self-tests of GOST 28147-89 and GOST R 34.11-94. Each gives 1 or 0.
#pragma once

namespace tarnwell {

/// The built-in S-boxes, the test set aside, and their expanded tables are as they were at the first call.
int GOSTE_check_data_integrity();

/// Conditional tests (see `ConditionalTest`): the integrity check, then one known answer.
int GOSTE_simple_subst_check();
int GOSTE_gamma_check();
int GOSTE_gamma_fb_check();
int GOSTE_mac_check();
int GOSTH_check();

/// The test that every init of the cipher runs: that of CFB.
int GOSTE_check();

/// The full sets of known answers. They run at every call and push no entry of their own.
int GOSTE_test();
int GOSTH_test();

}  // namespace tarnwell
