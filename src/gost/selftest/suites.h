// The self-tests of the whole library. Each stops at the first step that fails, and gives 1 or 0.
#pragma once

#include "frame/upcalls.h"

namespace tarnwell {

/// `TARNLIB_check_data_integrity`, then the conditional tests.
int TARNLIB_check_environment();

/// The full sets of known answers. It pushes no entry of its own.
int TARNLIB_test_all();

}  // namespace tarnwell
