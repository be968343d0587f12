// Secrets in the protected form under a PSE's key-encryption key.
//
// Each function returns its output, or null without having written to it. The output may be the input.
#pragma once

#include <cstdint>

#include "keystore/pse/pse.h"

namespace tarnwell {

/// `length` counts the clear bytes, a multiple of 8; the protected form has 4 more.
uint8_t* PSE_wrap(PSE* pse, const uint8_t* clear, uint8_t* out, int length);
uint8_t* PSE_unwrap(PSE* pse, const uint8_t* opaque, uint8_t* out, int length);

/// The same for 32 clear bytes.
uint8_t* PSE_write_opaque(PSE* pse, const uint8_t* clear, uint8_t* out);
uint8_t* PSE_read_opaque(PSE* pse, const uint8_t* opaque, uint8_t* out);

/// The protected form of a 32-byte private key.
struct OPAQUE_PRIV_KEY {
  SecretArray<opaque_size> bytes{};
};

OPAQUE_PRIV_KEY* OPAQUE_PRIV_KEY_new();

/// Null is a bad argument, here and to the two getters.
void OPAQUE_PRIV_KEY_free(OPAQUE_PRIV_KEY* record);
TARNWELL_OWNED(OPAQUE_PRIV_KEY, OPAQUE_PRIV_KEY_free);

/// The record's own 32 bytes of ciphertext, and its 4 of MAC.
uint8_t* OPAQUE_PRIV_KEY_get_priv_key(OPAQUE_PRIV_KEY* record);
uint8_t* OPAQUE_PRIV_KEY_get_mac(OPAQUE_PRIV_KEY* record);

OPAQUE_PRIV_KEY* PSE_encrypt_opaque(PSE* pse, const uint8_t* clear, OPAQUE_PRIV_KEY* record);
uint8_t* PSE_decrypt_opaque(PSE* pse, const OPAQUE_PRIV_KEY* record, uint8_t* out);

}  // namespace tarnwell
