// Magma, the 64-bit block cipher of GOST R 34.12-2015 (RFC 8891).
//
// Keys (32 bytes) and blocks (8) are in the order in which the standard writes them, most significant byte
// first. That is all that sets it apart from GOST 28147-89 with the S-box param-Z.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gost/cipher/block_cipher.h"
#include "ossl/owned.h"

namespace tarnwell {

/// A key, which serves both directions.
struct MAGMA {
  static constexpr size_t block_size = 8;

  std::array<uint32_t, 8> key;  ///< K1 to K8.
};

MAGMA* MAGMA_new();

/// Wipes the context; null is ignored.
void MAGMA_cleanup(MAGMA* context);

/// Wipes and frees; null is ignored.
void MAGMA_free(MAGMA* context);
TARNWELL_OWNED(MAGMA, MAGMA_free);

/// The direction makes no difference.
int MAGMA_init(MAGMA* context, const uint8_t* key, int direction);

/// `in` and `out` may be the same.
void MAGMA_encrypt_block(const MAGMA* context, const uint8_t* in, uint8_t* out);
void MAGMA_decrypt_block(const MAGMA* context, const uint8_t* in, uint8_t* out);

/// The same for `count` blocks, and faster than one by one.
void MAGMA_encrypt_blocks(const MAGMA* context, const uint8_t* in, uint8_t* out, size_t count);
void MAGMA_decrypt_blocks(const MAGMA* context, const uint8_t* in, uint8_t* out, size_t count);

/// Replaces the key by its ACPKM successor (RFC 8645).
int MAGMA_acpkm(MAGMA* context);

const GOSTR3413_METHOD* GOSTR3413_magma();

}  // namespace tarnwell
