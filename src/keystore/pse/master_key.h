// The master key at rest: a block of random shares whose XOR is the key.
//
//     0x22 | n | check value, 4 bytes | n shares of 32 bytes
//
// The check value is the MAC of a fixed text under the key and its S-box. The last shares, the "masks", may
// be kept apart from the rest, so that neither place gives the key away.
#pragma once

#include <cstdint>
#include <optional>

#include "keystore/pse/protected_form.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

inline constexpr uint8_t share_block_marker = 0x22;
inline constexpr int share_size = goste_key_size;
inline constexpr int fewest_shares = 2;
inline constexpr int most_shares = 8;

constexpr int share_block_size(int shares) { return 2 + goste_mac_size + shares * share_size; }

/// Of 32 clear key bytes; nothing when the cipher fails.
std::optional<StoredMac> check_value_of(const uint8_t* key, const uint8_t* sbox);

/// Writes a block with fresh shares of the 32 key bytes; a null `out` asks for its length. Only the low byte
/// of `shares` counts.
int PSE_mkey_split(const uint8_t* key, int shares, uint8_t* out, int* out_length, const uint8_t* sbox);

/// Joins the shares of a whole block, ignoring what follows it. A failure destroys `key`.
int PSE_mkey_merge(GOSTE_KEY* key, const uint8_t* block, int length, const uint8_t* sbox);

/// Writes a block of `shares` shares (brought into the range 2 to 8), less the masks: as many of its last
/// shares as `masks`, which may be null, has room for, but never the first. `*masks_length` is that room on
/// the way in, and on the way out the bytes given.
int PSE_save_mkey_bio_ex(BIO* stream, const uint8_t* key, uint8_t* masks, int* masks_length,
                         const uint8_t* sbox, int shares);

/// The same with 8 shares.
int PSE_save_mkey_bio(BIO* stream, const uint8_t* key, uint8_t* masks, int* masks_length,
                      const uint8_t* sbox);

/// The same into a file, through a `FileReplacement`. Masks are given exactly when the file has changed:
/// after a failure too, if all that failed was the last wait for the disk.
int PSE_save_mkey(const char* path, const uint8_t* key, uint8_t* masks, int* masks_length,
                  const uint8_t* sbox);

/// The same for a new random key.
int PSE_generate_mkey(const char* path, uint8_t* masks, int* masks_length, SboxId sbox_id);

/// Read what was saved and join it with its masks, if any. A failure destroys `key`.
int PSE_load_mkey_bio(BIO* stream, GOSTE_KEY* key, const uint8_t* masks, int masks_length,
                      const uint8_t* sbox);
int PSE_load_mkey(const char* path, GOSTE_KEY* key, const uint8_t* masks, int masks_length,
                  const uint8_t* sbox);

}  // namespace tarnwell
