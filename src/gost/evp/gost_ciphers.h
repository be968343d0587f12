// The GOST 28147-89 cipher records. All take a 32-byte key and, but for ECB, an 8-byte IV.
#pragma once

#include "gost/evp/cipher.h"

namespace tarnwell {

/// ECB, counter mode and CFB with our own S-box. They never mesh the key, and their parameters are the IV.
const EVP_CIPHER* EVP_rus_ecb();
const EVP_CIPHER* EVP_rus_gamma();
const EVP_CIPHER* EVP_rus_gfb();

/// As `EVP_rus_gfb`, with an older S-box that nothing else uses.
const EVP_CIPHER* EVP_rus_gfb_old();

// The other four mesh the key every 1024 bytes (RFC 4357, section 2.3.2), use the context's `sbox`, and have
// Gost28147-89-Parameters: an S-box that has no identifier there is neither written nor read.

/// CFB. Without an S-box BOTH take the current CryptoPro default, whatever their `parameter_set` says.
const EVP_CIPHER* EVP_cp_gost28147_89_cfb();
const EVP_CIPHER* EVP_tc26_gost28147_89_cfb();

/// Counter mode, despite the names. Without an S-box the first takes the CryptoPro default, the second
/// param-Z.
const EVP_CIPHER* EVP_cp_gost28147_89_ofb();
const EVP_CIPHER* EVP_tc26_gost28147_89_ofb();

}  // namespace tarnwell
