// Checking a token against the library's own arithmetic.
#pragma once

#include "keystore/key/context.h"

namespace tarnwell {

/// 1 when the key on the token and the one in memory, each with the other's public key, agree on the same
/// key-encryption key. A mere difference leaves no entry.
int pkcs11_kek_test(PKEY_CTX* token_key, PKEY_CTX* software_key);

}  // namespace tarnwell
