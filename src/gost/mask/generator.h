// The source of mask bytes: a fast generator of each thread's own, seeded by the kernel.
//
// It needs no start, takes no lock and cannot fail. It is not cryptographic: keys, nonces, salts and IVs come
// from `RAND_bytes`.
#pragma once

#include "frame/base/bytes.h"

namespace tarnwell {

void draw_mask(MutableByteView mask) noexcept;

}  // namespace tarnwell
