// KDF_TREE_GOSTR3411_2012_256 of R 50.1.113-2016 (RFC 7836, section 4.5).
#pragma once

#include <cstdint>

namespace tarnwell {

/// Fills `output` with HMAC(key, [i] | label | 0x00 | seed | [L]) for i = 1, 2, ..., over Streebog-256 in the
/// usual byte order. [i] is big-endian in `counter_size` bytes, the standard's R; [L] is the output's length
/// in bits, big-endian without leading zeros. A null label or seed is left out. It fails for an R outside 1
/// to 4, and for an output of more blocks than R bytes can count.
///
/// With R = 1 and 32 bytes of output this is KDF_GOSTR3411_2012_256.
int KDF_TREE_GOSTR3411_2012_256(const uint8_t* key, int key_length, const void* label, int label_length,
                                const uint8_t* seed, int seed_length, uint8_t* output, int output_length,
                                int counter_size);

}  // namespace tarnwell
