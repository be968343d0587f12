// The clocks as a source of bytes that never repeat.
#pragma once

#include <cstdint>

#include "gost/hash/gosth.h"

namespace tarnwell {

/// The processor's time-stamp counter.
uint64_t rdtsc();

using CycleCounter = uint64_t (*)();

/// Lets a test decide what `rdtsc` gives; null puts the processor's counter back.
void set_cycle_counter(CycleCounter counter);

/// 32 bytes: the GOST R 34.11-94 digest of the clocks, `delta`, a count of the calls and the `extra` bytes,
/// if any. Returns `out`, or null; a null `out` means a buffer of the calling thread.
uint8_t* gettimestamp(uint8_t* out, uint32_t delta, const void* extra, int extra_length);

/// Fills `out` with digests of `data` (which may be null), each followed by a fresh time stamp. The result
/// cannot be repeated, but is no more secret than `data`.
int PRF(const void* data, int length, uint8_t* out, int out_length);

}  // namespace tarnwell
