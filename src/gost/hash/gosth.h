// The GOST R 34.11-94 hash function (RFC 5831).
//
// Byte order: a digest is written MOST significant byte first, the REVERSE of what other tools print. A start
// vector is read least significant byte first. A null start vector is zero, and a null S-box `GOSTH_sbox`.
#pragma once

#include <array>
#include <cstdint>

#include "frame/base/secret.h"
#include "gost/cipher/sbox.h"
#include "gost/cipher/sbox_table.h"
#include "ossl/owned.h"

namespace tarnwell {

/// Of a digest, a start vector and a block.
inline constexpr int gosth_size = 32;

/// It may be a local or a member, and copied; it wipes itself.
struct GOSTH {
  using Number = std::array<uint64_t, 4>;  ///< Least significant word first.

  SboxTable table;  ///< Null until an init has succeeded.
  Secret<Number> hash{};
  Secret<Number> sigma{};  ///< The sum of the blocks.
  SecretArray<gosth_size> buffer{};
  uint64_t length = 0;  ///< Bytes taken; the last `length % 32` wait in `buffer`.
  bool pads_empty_message = false;
};

/// Null when the memory fails its test.
GOSTH* GOSTH_new();

/// All three accept null.
void GOSTH_clean(GOSTH* context);
void GOSTH_free(GOSTH* context);
GOSTH* GOSTH_clone(const GOSTH* context);
TARNWELL_OWNED(GOSTH, GOSTH_free);

/// Clean the context, run the hash's self-test and begin a message. They differ on the empty message only:
/// the first hashes one zero block for it, and the CryptoPro form none, as most tools do.
int GOSTH_init(GOSTH* context, const uint8_t* start_vector, const uint8_t* sbox);
int CP_GOSTH_init(GOSTH* context, const uint8_t* start_vector, const uint8_t* sbox);

/// The same by id; an unknown one is a bad argument.
int GOSTH_hash_init(GOSTH* context, const uint8_t* start_vector, SboxId sbox_id);
int CP_GOSTH_hash_init(GOSTH* context, const uint8_t* start_vector, SboxId sbox_id);

/// Returns `length`; 0 for a length of 0 or less, and for a context whose init has not succeeded.
int GOSTH_update(GOSTH* context, const void* data, int length);

/// Writes the digest and returns 32, or 0. The context then needs a new init.
int GOSTH_final(GOSTH* context, uint8_t* out);

/// `GOSTH_init`, update and final in one call. Returns `out`, or null; a null `out` means a buffer of the
/// calling thread.
uint8_t* GOSTH_digest(const void* data, int length, const uint8_t* start_vector, const uint8_t* sbox,
                      uint8_t* out);

}  // namespace tarnwell
