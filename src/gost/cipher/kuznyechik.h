// Kuznyechik, the 128-bit block cipher of GOST R 34.12-2015 (RFC 7801).
//
// Keys (32 bytes) and blocks (16) are in the order in which the standard writes them, most significant
// byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gost/cipher/block_cipher.h"
#include "ossl/owned.h"

namespace tarnwell {

/// A key, expanded for one direction.
struct KUZ {
  static constexpr size_t block_size = 16;
  using Block = std::array<uint8_t, block_size>;

  int direction;
  std::array<uint8_t, GOSTR3413_METHOD::key_size> key;
  std::array<Block, 10> work_keys;  ///< K1 to K10. For decryption, the inverse of L is applied to all but K1.
};

KUZ* KUZ_new();

/// Wipes the context; null is ignored.
void KUZ_cleanup(KUZ* context);

/// Wipes and frees; null is ignored.
void KUZ_free(KUZ* context);
TARNWELL_OWNED(KUZ, KUZ_free);

/// With direction 1 the context can only encrypt, with any other it can only decrypt.
int KUZ_init(KUZ* context, const uint8_t* key, int direction);

/// `in` and `out` may be the same.
void KUZ_encrypt_block(const KUZ* context, const uint8_t* in, uint8_t* out);
void KUZ_decrypt_block(const KUZ* context, const uint8_t* in, uint8_t* out);

/// The same for `count` blocks, and faster than one by one.
void KUZ_encrypt_blocks(const KUZ* context, const uint8_t* in, uint8_t* out, size_t count);
void KUZ_decrypt_blocks(const KUZ* context, const uint8_t* in, uint8_t* out, size_t count);

/// Replaces the key by its ACPKM successor (RFC 8645) and keeps the direction.
int KUZ_acpkm(KUZ* context);

const GOSTR3413_METHOD* GOSTR3413_kuznyechik();

}  // namespace tarnwell
