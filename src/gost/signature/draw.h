// Private values and nonces, drawn uniformly from 1 to a bound minus 1.
//
// A draw outside that range is thrown away, never reduced: reduction would favour the low values, and a few
// signatures with such nonces give the key away.
#pragma once

#include "frame/base/bytes.h"
#include "frame/random/rand_lib.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Has the contract of `RAND_bytes`.
using RandomSource = int (*)(uint8_t* output, int length);

/// Fills `value`, which has the length of `bound`; both are big-endian. Each attempt takes that many bytes
/// and drops the bits above the bound's highest. Nothing branches on the value that is kept. Fails, with an
/// entry, when the source fails or is stuck outside the range, and for a bound below 2.
bool draw_below(MutableByteView value, ByteView bound, RandomSource source = RAND_bytes);

/// The same as a number; null on failure.
Owned<BIGNUM> draw_below(const BIGNUM* bound, RandomSource source = RAND_bytes);

}  // namespace tarnwell
