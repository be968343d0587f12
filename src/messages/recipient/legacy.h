// The older inline agreement that envelopes of the legacy recipient form still carry: a
// KeyAgreeRecipientInfo written [1] EXPLICIT, with no user keying material. For DSA and GOST R 34.10-94
// keys the originator value is the bare big-endian public number (not the DER INTEGER of RFC 3279, 2.3.3),
// the X9.42 hash is SHA-1, and the CEK is encrypted under the KEK with the cipher that the wrap algorithm
// names (DES-EDE3-CBC for 3DES-WRAP) straight, without the IV and check value of RFC 3217.
//
// Failures push their entries under Lib::pkcs7, and the two functions close with one more entry (Lib::pkcs7).
#pragma once

#include <cstdint>

#include "gost/evp/cipher.h"
#include "gost/key/key.h"
#include "messages/recipient/recipient_info.h"

namespace tarnwell {

/// Encrypts `cek` for the certificate of `info`, by the key type: RSA (PKCS #1 v1.5), DSA (ephemeral-static
/// Diffie-Hellman, wrap 3DES-WRAP written), ECR3410 (elliptic Diffie-Hellman, the wrap chosen by `cipher`)
/// and ECR3410-CP (the GOST key transport). Fills the originator key and wrap algorithm of `info`; returns
/// the length written to `out`, which holds `size` bytes (for RSA the modulus, for the GOST transport
/// `cek_transport_room`), or 0 or less.
/// The caller stores the result as the encrypted key. Errors under PKCS7_cek_encrypt.
int PKCS7_legacy_cek_encrypt(uint8_t* out, int size, const uint8_t* cek, int cek_length,
                             PKCS7_RECIP_INFO* info, const EVP_CIPHER* cipher);

/// Recovers the CEK of a legacy `info`, whose encrypted key is `encrypted`, with `key` (RSA, DSA, R3410,
/// ECR3410, ECR3410-CP and R3410-CP), whose private value is made clear first when a PSE holds it. Returns
/// the CEK length written to `out`, which holds `size` bytes, or 0 or less. `info` is not changed. Errors
/// under PKCS7_cek_decrypt.
int PKCS7_legacy_cek_decrypt(uint8_t* out, int size, const uint8_t* encrypted, int encrypted_length,
                             const PKCS7_RECIP_INFO* info, EVP_PKEY* key);

}  // namespace tarnwell
