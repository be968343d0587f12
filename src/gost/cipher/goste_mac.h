// The message authentication code of GOST 28147-89 (RFC 5830 section 8), and its CryptoPro form with key
// meshing (RFC 4357). The inits and updates follow the rules of goste_modes.h.
#pragma once

#include "gost/cipher/goste.h"

namespace tarnwell {

inline constexpr int goste_mac_size = 4;
inline constexpr int goste_mac_bits = 32;

/// The context must be new or cleaned: its state is not reset. The 8-byte IV, if any, is the first state.
int GOSTE_mac_init(GOSTE* context, const uint8_t* key, const uint8_t* sbox);
int GOSTE_mac_init_ex(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);

int GOSTE_mac_update(GOSTE* context, const void* data, int length);

/// Pads with zeros to whole blocks, at least two, and writes the TOP `bits` bits of N1 as a little-endian
/// number; outside 1 to 32, `bits` means 32. Returns the bytes written, or 0. A context is finished once:
/// clone it to go on.
int GOSTE_mac_final(GOSTE* context, uint8_t* out, int bits);

/// The 32-bit MAC in one call; returns `out`, or null. A null context means a temporary one, and a null `out`
/// a buffer of the calling thread.
uint8_t* GOSTE_mac(GOSTE* context, const void* data, int length, const uint8_t* key, const uint8_t* sbox,
                   uint8_t* out);

/// With a new key every 1024 bytes; the state is not encrypted again. A null S-box is the CryptoPro default.
int CP_GOSTE_mac_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);
int CP_GOSTE_mac_update(GOSTE* context, const void* data, int length);
int CP_GOSTE_mac_final(GOSTE* context, uint8_t* out, int bits);

}  // namespace tarnwell
