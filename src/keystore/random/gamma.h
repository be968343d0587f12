// The generator that the library normally runs: GOST 28147-89 in counter mode.
#pragma once

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// Of the seeds that the library keeps and gathers.
inline constexpr int gamma_seed_size = 32;

/// It is seeded once, and ignores further seeds until it is cleaned up. Its key comes from the seed, the
/// kernel's generator and the clocks, so equal seeds do not give equal bytes.
///
/// `RAND_seed` replaces the seed with the first output, which can serve as the next seed. `RAND_init` gathers
/// a seed (entropy.h) and gives those 32 bytes to its `output`, if any.
const RAND_METHOD* RAND_gamma();

}  // namespace tarnwell
