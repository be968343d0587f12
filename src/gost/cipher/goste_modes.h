// The encryption modes of GOST 28147-89 (RFC 5830), and CryptoPro's key meshing and diversification
// (RFC 4357).
//
// An init runs the cipher's self-test and takes a 32-byte key. A null IV keeps the register, and a null S-box
// is `GOSTE_sbox` unless stated. It sets the mode only in a context that has none yet. It gives 1, or 0 with
// the context's key destroyed.
//
// An update gives the amount done, or 0. A null `out` means in place: `in` is then written to. Nothing is
// written unless the key has passed its check. A length of 0 or less is a bad argument, as is part of a block
// in ECB and CBC.
#pragma once

#include "gost/cipher/goste.h"

namespace tarnwell {

/// ECB: direction 0 decrypts and any other encrypts.
int GOSTE_simple_subst_init(GOSTE* context, int direction, const uint8_t* key, const uint8_t* sbox);
int GOSTE_simple_subst_update(GOSTE* context, const void* in, void* out, int blocks);
int _GOSTE_simple_subst_update(GOSTE* context, const void* in, void* out, int length);

/// CBC: direction 1 encrypts and any other decrypts. A null S-box is the CryptoPro default.
int GOSTE_cbc_init(GOSTE* context, int direction, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);
int GOSTE_cbc_update(GOSTE* context, const void* in, void* out, int blocks);
int _GOSTE_cbc_update(GOSTE* context, const void* in, void* out, int length);

/// Counter mode. This update never meshes; `GOSTE_update` does when the mode word says so.
int GOSTE_gamma_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);
int GOSTE_gamma_update(GOSTE* context, const void* in, void* out, int length);

/// CFB without meshing.
int GOSTE_gamma_fb_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);
int GOSTE_gamma_fb_encrypt(GOSTE* context, const void* in, void* out, int length);
int GOSTE_gamma_fb_decrypt(GOSTE* context, const void* in, void* out, int length);

/// CFB with meshing. A null S-box is the CryptoPro default.
int CP_GOSTE_gamma_fb_init(GOSTE* context, const uint8_t* key, const uint8_t* iv, const uint8_t* sbox);
int CP_GOSTE_gamma_fb_encrypt(GOSTE* context, const void* in, void* out, int length);
int CP_GOSTE_gamma_fb_decrypt(GOSTE* context, const void* in, void* out, int length);

/// Cleans the context and runs the init of `mode`, the MAC's included.
int GOSTE_init_with_sbox(GOSTE* context, GosteMode mode, int direction, const uint8_t* key, const uint8_t* iv,
                         const uint8_t* sbox);

/// The same by id, from key bytes or from a masked key. An unknown id selects the mode's default S-box and
/// leaves `LastError::unknown_parameter_set`, but is no failure.
int GOSTE_init(GOSTE* context, GosteMode mode, int direction, const uint8_t* key, const uint8_t* iv,
               SboxId sbox_id);
int GOSTE_init_ex(GOSTE* context, GosteMode mode, int direction, GOSTE_KEY* key, const uint8_t* iv,
                  SboxId sbox_id);

/// The update of the context's mode, in bytes, with the meshing of its mode word. CFB encrypts for direction
/// 1 only; the MAC ignores `out`.
int GOSTE_update(GOSTE* context, const void* in, void* out, int length);

/// Changes the key now, as meshing does every 1024 bytes.
int CP_GOSTE_key_mesh(GOSTE* context);

/// RFC 4357 section 6.5 with an 8-byte UKM. `key` is the REVERSE of that RFC's 32 bytes, while `out`, which
/// may be `key`, gets them in its order. Returns `out`, or null.
uint8_t* CP_GOSTE_key_diversify(const uint8_t* ukm, const uint8_t* key, uint8_t* out, const uint8_t* sbox);

}  // namespace tarnwell
