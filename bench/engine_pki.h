// A GOST certificate path with its CRLs, made by libcrypto with the gost engine, and the engine verifying
// it, as the peer of our verification.
#pragma once

#include <cstdint>
#include <vector>

#include "bench.h"

namespace tarnwell::bench {

using Encoded = std::vector<uint8_t>;

/// GOST R 34.10-2012 keys of 256 bits on the CryptoPro A parameter set, signed with GOST R 34.11-2012: a
/// root, an authority and an end certificate, valid from 2020 to 2040, and the CRLs of the root and the
/// authority, issued on 2024-01-01 and running to 2034. `revoked` serials other than the end certificate's
/// are listed on the authority's CRL. `end_key` is the end certificate's private key, in PKCS #8.
struct EnginePath {
  Encoded root, authority, end, root_crl, authority_crl, end_key;
};
EnginePath engine_path(int revoked);

/// The time at which both sides verify: 2025-01-01, as seconds since 1970.
inline constexpr long long check_time = 1735689600;

/// Each operation reads the end certificate and verifies it against a store of the root, with the
/// authority given alongside and both CRLs, checked for every certificate (X509_V_FLAG_CRL_CHECK_ALL).
Peer engine_verification(const EnginePath& path);

/// Each operation reads the authority's CRL and verifies the end certificate against it alone.
Peer engine_crl_check(const EnginePath& path);

}  // namespace tarnwell::bench
