// The GOST 28147-89 key wraps: a 32-byte key is encrypted in ECB, and its 4-byte MAC starts from the 8-byte
// UKM. A null S-box is `GOSTE_sbox`. Unwrapping writes the key only when the MAC is right.
#pragma once

#include <cstdint>

namespace tarnwell {

inline constexpr int gost_wrap_ukm_size = 8;

/// RFC 4357, section 6.3, with the KEK diversified. `kek` is the REVERSE of that RFC's 32 bytes.
int CP_GOST_wrap(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted, uint8_t* mac,
                 const uint8_t* sbox);
int CP_GOST_unwrap(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac, const uint8_t* ukm,
                   uint8_t* cek, const uint8_t* sbox);

/// RFC 4357, section 6.1, under the KEK itself. `kek` is REVERSED here too.
int CP_GOST_wrap_simple(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted,
                        uint8_t* mac, const uint8_t* sbox);
int CP_GOST_unwrap_simple(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac,
                          const uint8_t* ukm, uint8_t* cek, const uint8_t* sbox);

/// RFC 7836, section 4.6, whose seed is the UKM. `kek` is in that RFC's order.
int TC26_GOST_wrap(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted,
                   uint8_t* mac, const uint8_t* sbox);
int TC26_GOST_unwrap(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac, const uint8_t* ukm,
                     uint8_t* cek, const uint8_t* sbox);

}  // namespace tarnwell
