// Whether a public key is sound, and whether two records hold the same one.
#pragma once

#include "gost/key/key.h"

namespace tarnwell {

/// RSA keys always are. DSA and GOST R 34.10-94 keys need a usable group (gost/r3410/power.h) and
/// 1 < y < p, and elliptic keys a point of their curve; with `full`, the value or the point must also have
/// order q. Other types fail.
int EVP_PKEY_is_pubkey_valid(const EVP_PKEY* record, int full);

/// Whether y^q = 1 modulo p. A group that is not usable fails.
int elgamal_is_pubkey_valid(const BIGNUM* y, const BIGNUM* q, const BIGNUM* p);

/// RFC 2631, 2.1.5: the full check, without entries, of a DSA or `Nid::r3410` key. Any other type gives 0.
int X942_pubkey_validation(const EVP_PKEY* record);

/// 1 for equal types and equal public values, whatever the parameters; else 0, without an entry.
/// Diffie-Hellman keys are never equal.
int EVP_PKEY_cmp(const EVP_PKEY* a, const EVP_PKEY* b);

/// Whether `private_key` goes with `public_key`, a certificate's for instance: beyond `EVP_PKEY_cmp`, the
/// curves must be equal, and for the CryptoPro and TC26 types the key and digest parameter sets. It reports
/// as `X509_check_private_key`.
bool is_key_pair(const EVP_PKEY* public_key, const EVP_PKEY* private_key);

}  // namespace tarnwell
