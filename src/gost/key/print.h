// GOST keys and domain parameters as text, laid out as libcrypto prints those of RSA and DSA.
//
// Numbers are printed BIG-endian, after a 00 byte where the first has its top bit set, and points as
// 04 x y (SEC 1, 2.3.3), 15 bytes a line. The CryptoPro forms print the public value as it travels
// (RFC 4491, 2.3.2): LITTLE-endian, x before y.
#pragma once

#include <cstdio>

#include "gost/ecgost/key.h"
#include "gost/key/key.h"
#include "gost/r3410/key.h"

namespace tarnwell {

// Each gives 1, or 0 with an entry for a null argument or a failed write. What the key lacks is left out.
// `indent` counts spaces, up to 128.

/// "pub: " y, then the domain parameters "P:   ", "Q:   " and "A:   ".
int R3410_print(BIO* stream, const GOSTS* key, int indent);
int R3410_print_fp(FILE* file, const GOSTS* key, int indent);

/// "pub: " y, then "Parameters OID: " and the parameter set.
int CP_R3410_print(BIO* stream, const GOSTS* key, int indent);

/// "pub: " Q, then the curve: "prime: ", "a: ", "b: ", "base: ", "order: " and "cofactor: ".
int ECGOST_print(BIO* stream, const ECGOST* key, int indent);
int ECGOST_print_fp(FILE* file, const ECGOST* key, int indent);

/// "pub: " Q, then "Parameters OID: " and the parameter set.
int CP_ECGOST_print(BIO* stream, const ECGOST* key, int indent);

/// The domain parameters alone, headed by their size in bits.
int R3410params_print(BIO* stream, const GOSTS* key);
int R3410params_print_fp(FILE* file, const GOSTS* key);
int ECGOSTparams_print(BIO* stream, const ECGOST* key);
int ECGOSTparams_print_fp(FILE* file, const ECGOST* key);

/// The key by the printer of its type at `indent`: libcrypto's for RSA and DSA, one of the above for a GOST
/// key. A key of another type, or none, writes nothing and gives 1.
int print_key_values(BIO* stream, const EVP_PKEY* key, int indent);

/// A heading that names the key's type, then the key by the printer of its type, indented by 8: libcrypto's
/// for RSA and DSA, one of the above for a GOST key. A key of another type, or none, is "Unknown Public Key".
/// 1, or 0 for a null stream or a failed write.
int print_public_key(BIO* stream, const EVP_PKEY* key);

}  // namespace tarnwell
