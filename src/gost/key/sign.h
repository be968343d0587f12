// Signing and verifying a message with a digest record and a key record.
//
// The digest record decides the hash, the key types that fit and the signature's form. That is s then r, both
// big-endian, for the CryptoPro and TC26 records, r then s for `EVP_ecgost_tls`, and DER for our own others.
// RSA signs by PKCS #1 v1.5, and DSA gives DER. A key with a token method signs on its token.
// Each call gives 1 or 0, never another value.
#pragma once

#include "gost/evp/digest.h"
#include "gost/key/key.h"

namespace tarnwell {

inline constexpr auto EVP_SignInit = EVP_DigestInit;
inline constexpr auto EVP_SignUpdate = EVP_DigestUpdate;
inline constexpr auto EVP_VerifyInit = EVP_DigestInit;
inline constexpr auto EVP_VerifyUpdate = EVP_DigestUpdate;

// Both finish a copy of the context, so the message may go on.

/// `signature` needs room for `EVP_PKEY_size` bytes. `*length` becomes their number, or 0 on failure.
int EVP_SignFinal(const EVP_MD_CTX* context, uint8_t* signature, int* length, const EVP_PKEY* key);

int EVP_VerifyFinal(const EVP_MD_CTX* context, const uint8_t* signature, int length, const EVP_PKEY* key);

/// The digest record to sign with, by its NID: that of its type for a GOST or DSA key, SHA-1 for an RSA key
/// when `requested` is `Nid::undef`, and otherwise, also for a null key, `requested`.
Nid EVP_PKEY_fix_digest(const EVP_PKEY* key, Nid requested);

}  // namespace tarnwell
