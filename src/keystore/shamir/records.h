// The DER records of a sharing: its public parameters, and a point.
//
// No number in them may be negative. A decoder fills `*slot`, or else a new record, and moves `*in` on; when
// it fails it changes nothing. An encoder gives 0 for a null or incomplete record.
#pragma once

#include <optional>

#include "frame/base/buffer.h"
#include "gost/evp/digest.h"
#include "keystore/shamir/scheme.h"

namespace tarnwell {

///     SEQUENCE { version INTEGER (0), prime INTEGER, threshold INTEGER, bits INTEGER,
///                checkAlgorithm AlgorithmIdentifier, check OCTET STRING }
struct SHAMIR_SHARED_SECRET_PARAMS {
  Owned<BIGNUM> version;
  Owned<BIGNUM> prime;
  Owned<BIGNUM> threshold;
  Owned<BIGNUM> bits;
  Nid check_algorithm = Nid::undef;  ///< Written without parameters; any that are read are dropped.
  Bytes check_value;
};

///     SEQUENCE { version INTEGER (0), x INTEGER, y INTEGER }
struct SHAMIR_SHARED_SECRET_POINT {
  Owned<BIGNUM> version;
  Owned<BIGNUM> x;
  Owned<BIGNUM> y;
};

SHAMIR_SHARED_SECRET_PARAMS* SHAMIR_SHARED_SECRET_PARAMS_new();
SHAMIR_SHARED_SECRET_POINT* SHAMIR_SHARED_SECRET_POINT_new();

/// Both accept null.
void SHAMIR_SHARED_SECRET_PARAMS_free(SHAMIR_SHARED_SECRET_PARAMS* params);
void SHAMIR_SHARED_SECRET_POINT_free(SHAMIR_SHARED_SECRET_POINT* point);
TARNWELL_OWNED(SHAMIR_SHARED_SECRET_PARAMS, SHAMIR_SHARED_SECRET_PARAMS_free);
TARNWELL_OWNED(SHAMIR_SHARED_SECRET_POINT, SHAMIR_SHARED_SECRET_POINT_free);

int i2d_SHAMIR_SHARED_SECRET_PARAMS(const SHAMIR_SHARED_SECRET_PARAMS* params, uint8_t** out);
int i2d_SHAMIR_SHARED_SECRET_POINT(const SHAMIR_SHARED_SECRET_POINT* point, uint8_t** out);

SHAMIR_SHARED_SECRET_PARAMS* d2i_SHAMIR_SHARED_SECRET_PARAMS(SHAMIR_SHARED_SECRET_PARAMS** slot,
                                                             const uint8_t** in, long length);
SHAMIR_SHARED_SECRET_POINT* d2i_SHAMIR_SHARED_SECRET_POINT(SHAMIR_SHARED_SECRET_POINT** slot,
                                                           const uint8_t** in, long length);

/// The parameters of a state that knows its secret. The check is made with SHA-1 when `digest` is
/// `EVP_sha1()`, and with `EVP_rus_hash()` for any other.
SHAMIR_SHARED_SECRET_PARAMS* SHAMIR_SHARED_SECRET_PARAMS_to_asn1(const SHAMIR_SHARED_SECRET* state,
                                                                 const EVP_MD* digest);

SHAMIR_SHARED_SECRET_POINT* SHAMIR_SHARED_SECRET_POINT_to_asn1(const BIGNUM* x, const BIGNUM* y);

/// The secret, big-endian, in as many bytes as `bits` take; null when it does not fit or they are over 256.
Owned<BUFFER> shared_secret_bytes(const BIGNUM* secret, int bits);

/// The HMAC of those bytes under themselves, over SHA-1, `EVP_rus_hash` or Streebog-256; nothing for another
/// algorithm.
std::optional<Bytes> shared_secret_check(ByteView secret, Nid algorithm);

}  // namespace tarnwell
