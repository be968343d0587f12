// Checking a token's unwrapping of a content key against the library's own key transport.
#pragma once

#include "keystore/key/context.h"

namespace tarnwell {

/// 1 when the key on the token opens a GostR3410-KeyTransport (RFC 4490, 4.2) that the key in memory made
/// for it, with its own public key in place of an ephemeral one, and gives back the very content key. The
/// KEK is that of the key-agreement test: VKO with the cofactor, hashed by GOST R 34.11-94 for a 2001 token
/// key and by Streebog-256 for a 2012 one, as tokens do. Both keys are GOST R 34.10-2001 or 2012 on one
/// curve; the key in memory is made clear first when a PSE holds it. Failures push Lib::pkcs7 entries:
/// PKCS7_cek_encrypt while wrapping, PKCS7_cek_decrypt when the token fails; a mere difference leaves none.
int pkcs11_wrap_key_test(PKEY_CTX* token_key, PKEY_CTX* software_key);

}  // namespace tarnwell
