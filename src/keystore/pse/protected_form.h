// The protected, or "opaque", form of a secret: its GOST 28147-89 ECB encryption, then the 4-byte MAC of the
// CLEAR bytes, both under one key and S-box, with no IV and no meshing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "gost/cipher/goste_mac.h"

namespace tarnwell {

/// Of the protected form of a 32-byte key or seed.
inline constexpr int opaque_size = goste_key_size + goste_mac_size;

/// `length` counts the clear bytes, a multiple of 8; the protected form has 4 more. `out` may be `in`, and a
/// failure does not write to it. A record that holds no key is refused, and a wrong MAC leaves
/// `LastError::unwrap_or_mac`.
int PSE_encrypt(const uint8_t* in, uint8_t* out, int length, GOSTE_KEY* key, const uint8_t* sbox);
int PSE_decrypt(const uint8_t* in, uint8_t* out, int length, GOSTE_KEY* key, const uint8_t* sbox);

/// The same for 32 clear bytes.
int PSE_encrypt32(const uint8_t* in, uint8_t* out, GOSTE_KEY* key, const uint8_t* sbox);
int PSE_decrypt32(const uint8_t* in, uint8_t* out, GOSTE_KEY* key, const uint8_t* sbox);

/// A MAC as the key store's formats hold it.
using StoredMac = std::array<uint8_t, goste_mac_size>;

/// Under 32 clear key bytes; nothing when the cipher fails.
std::optional<StoredMac> mac_of(ByteView data, const uint8_t* key, const uint8_t* sbox);

}  // namespace tarnwell
