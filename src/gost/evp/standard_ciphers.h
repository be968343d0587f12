// libcrypto's ciphers, in our records. The key of one whose provider is not installed is refused.
#pragma once

#include <span>

#include "gost/evp/cipher.h"

namespace tarnwell {

/// DES, Triple-DES, RC2, Blowfish and CAST5 in the four classic modes, DESX, RC4, and AES in CBC.
std::span<const EVP_CIPHER> standard_ciphers();

/// Those that the password-based schemes and the key wraps name.
const EVP_CIPHER* EVP_des_cbc();
const EVP_CIPHER* EVP_des_ede_cbc();
const EVP_CIPHER* EVP_des_ede3_cbc();
const EVP_CIPHER* EVP_rc2_cbc();
const EVP_CIPHER* EVP_rc2_40_cbc();
const EVP_CIPHER* EVP_rc2_64_cbc();
const EVP_CIPHER* EVP_rc4();
const EVP_CIPHER* EVP_rc4_40();

}  // namespace tarnwell
