// Diffie-Hellman modulo a prime, and its one-pass ElGamal form. A key belongs to one thread at a time.
//
// A peer's value y is refused, like an arithmetic failure, unless 1 < y < p - 1 and, when q is known,
// y^q = 1 (RFC 2631, 2.1.5): raising any other to a private value would leak that value piece by piece.
#pragma once

#include "gost/mask/masked_number.h"
#include "gost/r3410/key.h"
#include "gost/r3410/parameters.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Any number may be absent.
struct DH {
  Owned<BIGNUM> p;
  Owned<BIGNUM> q;
  Owned<BIGNUM> g;
  int length = 0;  ///< The bits of q, in a key from `R3410_dup_DH`.
  Owned<BIGNUM> pub_key;
  Owned<MaskedNumber> priv_key;
  Owned<MaskedNumber> shared;  ///< The latest shared value.

  // Kept between exponentiations, and made again when p is no longer `montgomery_p`.
  Owned<BN_MONT_CTX> montgomery;
  Owned<BIGNUM> montgomery_p;
};

/// Null when the memory fails its test.
DH* DH_new();

/// Both ignore null; the second returns null.
void DH_free(DH* key);
DH* GOSTS_DH_free(DH* key);
TARNWELL_OWNED(DH, DH_free);

/// Copies the numbers that are present, but no private value that is opaque or zero. Null for null.
DH* R3410_dup_DH(const GOSTS* source);

/// Replaces p, q and g. An unknown id leaves `LastError::unknown_parameter_set` and no entry.
int DH_nid2params(DH* key, ParamSetId id);

/// A new pair, whose private value lies below q or, without one, below p - 1. A failure leaves no pair.
int DH_generate_key(DH* key);

/// Keeps peer^priv_key as `shared` and returns its length, or -1. Unless `out` is null it also writes the
/// value there, big-endian and WITHOUT leading zeros; allow the length of p.
int DH_compute_key(uint8_t* out, const BIGNUM* peer, DH* key);

/// The sender's side, with an exponent that is used once: `pub_key` becomes the value to send, and `priv_key`
/// the shared value.
int EG_generate_key(const BIGNUM* peer, DH* key);

/// The receiver's side: `shared` becomes `pub_key`, which is the sender's, raised to `private_value`.
int EG_compute_key(const MaskedNumber* private_value, DH* key);

}  // namespace tarnwell
