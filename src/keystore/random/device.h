// A generator that reads from a named FIFO, which another program feeds.
#pragma once

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// The "seed" is the FIFO's path, and is taken once. Each request opens the FIFO, waits up to ten seconds
/// for data, and must be served whole by one read.
const RAND_METHOD* RAND_dev_rand();

}  // namespace tarnwell
