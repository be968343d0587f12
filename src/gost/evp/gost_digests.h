// The GOST digest records.
//
// Most give their bytes REVERSED, most significant first, which is how the signature code reads a hash. The
// usual order is that of RFC 5831's and RFC 6986's byte strings, of other tools and of every standard HMAC
// and key derivation. Mind that "_invert" means the usual order for GOST R 34.11-94, but reversed for
// Streebog.
#pragma once

#include "gost/evp/digest.h"

namespace tarnwell {

/// GOST R 34.11-94 with our own S-box, reversed. The empty message is hashed as one block of zeros.
const EVP_MD* EVP_rus_hash();
const EVP_MD* EVP_r3410();
const EVP_MD* EVP_ecgost();
const EVP_MD* EVP_ecgost_tls();

/// GOST R 34.11-94 with the test S-box, reversed.
const EVP_MD* EVP_rus_hash_test();

/// GOST R 34.11-94 with the CryptoPro S-box, reversed.
const EVP_MD* EVP_cp_r3411_94();
const EVP_MD* EVP_cp_r3410_94();
const EVP_MD* EVP_cp_r3410_2001();

/// The same in the usual order.
const EVP_MD* EVP_cp_r3411_94_invert();
const EVP_MD* EVP_cp_r3410_94_invert();
const EVP_MD* EVP_cp_r3410_2001_invert();

/// Streebog in the usual order. These two cannot sign.
const EVP_MD* EVP_tc26_gost3411_2012_256();
const EVP_MD* EVP_tc26_gost3411_2012_512();

/// Streebog, reversed.
const EVP_MD* EVP_tc26_gost3411_2012_256_invert();
const EVP_MD* EVP_tc26_gost3411_2012_512_invert();
const EVP_MD* EVP_tc26_gost3410_2012_256();
const EVP_MD* EVP_tc26_gost3410_2012_512();

/// Pass-through records, for signing a hash that the caller computed: final gives back the bytes of the
/// update in their order. Each update overwrites from the start. A long hash is cut; a short one is padded
/// with 0x01 by the 2012-256 record and with 0x00 by the other two.
const EVP_MD* EVP_cp_r3410_2001_dummy();
const EVP_MD* EVP_tc26_gost3410_2012_256_dummy();
const EVP_MD* EVP_tc26_gost3410_2012_512_dummy();

/// The pass-through record through which a key of that type signs a ready hash on a token; null for other
/// types.
const EVP_MD* pass_through_digest(Nid key_type);

/// The MAC of GOST 28147-89. This interface has no way to give it a key, so its init always fails.
const EVP_MD* EVP_cp_gost28147_mac();

}  // namespace tarnwell
