// Streebog, the hash function of GOST R 34.11-2012 (RFC 6986).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ossl/owned.h"

namespace tarnwell {

/// A running hash. The record is plain: a copy of it continues on its own, and whoever holds one by value
/// wipes it. All zero, as it is when new and after a final or a failure, it refuses all but an init.
struct STRIBOG {
  static constexpr size_t block_size = 64;

  /// A 512-bit number, least significant word first.
  using Number = std::array<uint64_t, 8>;

  Number h;
  Number N;                               ///< Bits compressed so far.
  Number Sigma;                           ///< Sum of the blocks compressed so far.
  std::array<uint8_t, block_size> block;  ///< Its first `count` bytes wait for the rest.
  size_t count;
  int size;  ///< Of the digest, in bits.
};

STRIBOG* STRIBOG_new();

/// A context in the same state; null fails.
STRIBOG* STRIBOG_clone(const STRIBOG* source);

/// Wipes and frees; null is ignored.
void STRIBOG_free(STRIBOG* context);
TARNWELL_OWNED(STRIBOG, STRIBOG_free);

/// Starts a message, whatever the context held. `size` is 256 or 512.
int STRIBOG_Init(STRIBOG* context, int size);
int STRIBOG256_Init(STRIBOG* context);
int STRIBOG512_Init(STRIBOG* context);

/// Null `data` fails even when `length` is 0.
int STRIBOG_Update(STRIBOG* context, const void* data, size_t length);

/// Writes the 32 or 64 bytes of the digest, least significant first: the order that common tools print,
/// and the reverse of the numbers in the standard.
int STRIBOG_Final(STRIBOG* context, uint8_t* digest, int* length);

}  // namespace tarnwell
