// The GOST 28147-89 context (RFC 5830), and its single-block transforms.
//
// A block is the little-endian words N1 and N2, and a key the little-endian words K0 to K7. A context belongs
// to one thread at a time. Its key is masked between calls; once a call has found it damaged it is destroyed,
// and only a new init makes the context work again.
#pragma once

#include <cstdint>

#include "frame/base/flags.h"
#include "gost/cipher/sbox.h"
#include "gost/cipher/sbox_table.h"
#include "gost/mask/masked_key.h"

namespace tarnwell {

inline constexpr int goste_block_size = 8;

/// The mode word: one mode in the low byte, and the meshing flags.
enum class GosteMode : uint32_t {
  ecb = 0,
  counter = 1,
  cfb = 2,
  mac = 3,
  cbc = 4,
  cryptopro_cfb = 5,  ///< For `GOSTE_init` only: `cfb | meshing`, with the CryptoPro default S-box.
  mode_byte = 0xFF,
  mesh_key = 0x100,       ///< A new key every 1024 bytes (RFC 4357 section 2.3.2).
  mesh_register = 0x200,  ///< That, and the register encrypted under it.
  meshing = 0x300,
};
TARNWELL_FLAGS(GosteMode);

/// It serves wherever a `GOSTE_KEY` does. It may be a local or a member, and copied; it wipes itself.
struct GOSTE : GOSTE_KEY {
  SboxTable table;
  SecretArray<goste_block_size> block{};    ///< The register N1, N2: IV, feedback, gamma or running MAC.
  SecretArray<goste_block_size> counter{};  ///< N3, N4.
  GosteMode mode{};
  int direction = 0;
  int position = 0;       ///< Bytes of `block` left in counter mode, and bytes used in CFB and the MAC.
  int mac_blocks = 0;     ///< Blocks that the MAC has absorbed, counted up to 2.
  int meshing_count = 0;  ///< Bytes since the key last changed.
};

/// Null when the memory fails its test.
GOSTE* GOSTE_new();

/// Both accept null.
void GOSTE_clean(GOSTE* context);
void GOSTE_free(GOSTE* context);
TARNWELL_OWNED(GOSTE, GOSTE_free);

/// A context that continues where this one stands, its key under a mask of its own. Null for null, and for a
/// damaged or absent key.
GOSTE* GOSTE_clone(const GOSTE* context);

/// Load the 32-byte key, and select the S-box (null: `GOSTE_sbox`); nothing else changes.
int GOSTE_form_ksu(GOSTE* context, const uint8_t* key);
int GOSTE_form_stable(GOSTE* context, const uint8_t* sbox);

/// Encryption, decryption and the MAC's 16 rounds, in place. The context must have an S-box, and the caller
/// must have unmasked its key.
void GOSTE_SS_E(const GOSTE* context, uint32_t* n1, uint32_t* n2);
void GOSTE_SS_D(const GOSTE* context, uint32_t* n1, uint32_t* n2);
void GOSTE_MAC(const GOSTE* context, uint32_t* n1, uint32_t* n2);

}  // namespace tarnwell
