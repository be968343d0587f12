// libcrypto's own digests and ciphers.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The algorithm of that name, or null when no installed provider has it. They come from a library context
/// of our own, because DES, RC2 and their like need the legacy provider, and loading that into the default
/// context would change what the rest of the process gets. Fetching is slow: keep the result.
const ::EVP_MD* fetch_digest(const char* name);
const ::EVP_CIPHER* fetch_cipher(const char* name);

}  // namespace tarnwell
