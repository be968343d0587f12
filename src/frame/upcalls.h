// The few calls from the frame into the layers above it, which define them.
#pragma once

#include "frame/random/rand_lib.h"

namespace tarnwell {

// gost/curve/built_in.cpp

/// Between these two calls each built-in curve is read once, and its generator has a table that all share.
/// Curves that hold a table keep it after the second.
void ECPOINT_FBW_cache_init();
void ECPOINT_FBW_cache_close();

// gost/evp/names.cpp

/// Between these two calls the digest and cipher records can be found by name.
void EVP_add_all_algorithms();
void EVP_cleanup();

// gost/mask/start.cpp

int PSE_mask_init();
void PSE_mask_close();

// gost/selftest/suites.cpp

/// Every check of the built-in tables, stopping at the first that fails; 1 or 0.
int TARNLIB_check_data_integrity();

// keystore/random/pse_rand.cpp

/// Unless a generator runs, starts the gamma generator with a seed from the card. `types` is as for
/// `PSE_rand_init_hardware`, and so is the result.
int PSE_pseudo_rand_init_hardware(const RandType* types);

/// Cleans up and removes the current generator, if any.
void PSE_rand_close();

}  // namespace tarnwell
