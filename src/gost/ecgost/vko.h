// VKO, the key agreement of GOST R 34.10-2001 (RFC 4357, 5.2) and 2012 (RFC 7836, 4.3), and KEG on top of it.
//
// Byte order: a UKM is LITTLE-endian, and a key is written as those RFCs print it, which is the order of
// `STRIBOG_Final` and the REVERSE of `GOSTH_final`.
#pragma once

#include "gost/ecgost/ecdh.h"
#include "gost/key/key.h"

namespace tarnwell {

inline constexpr int max_ukm_size = 64;

enum class VkoHash {
  gost3411_94,  ///< With the CryptoPro parameters; 32 bytes.
  streebog256,
  streebog512,
};

/// The one VKO. `key` receives the hash of the CryptoPro form of (h * ukm * d mod q) * peer, where h is the
/// cofactor, or 1 when the curve names none. An empty or zero UKM counts as 1, and one that is too long fails
/// with `Reason::invalid_parameter`. Failures leave the entries of `CP_ECDH_compute_key`.
bool vko(const ECDH* own, const ECPOINT* peer, ByteView ukm, VkoHash hash, uint8_t* key);

/// 32 and 64 bytes from two 2012 keys of one size, which may be either, and one parameter set. The UKM may be
/// null.
int VKO_GOSTR3410_2012_256(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, int ukm_length,
                           uint8_t* output);
int VKO_GOSTR3410_2012_512(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, int ukm_length,
                           uint8_t* output);

/// The 64 bytes of export keys of R 1323565.1.020-2018 (RFC 9189, 8.3.1) from two such keys. Of `h`, the
/// first 16 bytes are the UKM, here BIG-endian, and the next 8 the seed.
int KEG_GOSTR3410_2012(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* h, uint8_t* output);

}  // namespace tarnwell
