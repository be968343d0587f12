// GOSTS, the record of a GOST R 34.10-94 key and its domain parameters.
//
// Threads may share a record for verifying; all else belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/base/shared.h"
#include "frame/object/nid.h"
#include "gost/mask/masked_number.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct PSE;

/// All that `GOSTS_clean` wipes. Any number may be absent.
struct GostsContent {
  Owned<BIGNUM> p;
  Owned<BIGNUM> q;
  Owned<BIGNUM> a;  ///< Of order q modulo p.
  Owned<BIGNUM> y;  ///< The public key, a^x.

  /// The private key; or, exactly while `opaque_mac` is present, its 32 bytes encrypted under `pse`. The two
  /// change state under `Lock::r3410`.
  Owned<MaskedNumber> x;
  Owned<BIGNUM> opaque_mac;
  std::shared_ptr<PSE> pse;

  // Left by `GOSTS_sign_setup`.
  Owned<MaskedNumber> k;
  Owned<BIGNUM> r;
  Owned<MaskedNumber> xr;

  // Left by `R3410_generate_parameters`: with them anybody can generate p, q and a again.
  Owned<BIGNUM> d;
  uint16_t x0 = 0;
  uint16_t c = 0;
  int p_bits = 0;
  int q_bits = 0;

  // For the key's encoders.
  int32_t version = 0;
  bool params_flag = false;   ///< Whether x0 and c are written with the parameters.
  bool write_params = false;  ///< Whether the parameters are written with y. Under `Lock::evp_pkey`.

  Nid param_nid = Nid::undef;
  Nid hash_param_nid = Nid::undef;
  Nid cipher_param_nid = Nid::undef;

  bool has_parameters() const { return p && q && a; }
};

struct GOSTS : GostsContent {
  ReferenceCount references;
};

/// A record without numbers that names the CryptoPro A set and the CryptoPro hash parameters. Null when the
/// memory fails its test.
GOSTS* GOSTS_new();

/// Empties all but the reference count; null is ignored.
void GOSTS_clean(GOSTS* key);

/// Drops one reference and returns the number left; null gives 0.
int GOSTS_free(GOSTS* key);
TARNWELL_OWNED(GOSTS, GOSTS_free);

/// The most bytes that a signature takes as DER, and its length in the CryptoPro form; 0 without q.
int GOSTS_size(const GOSTS* key);
int CP_R3410_size(const GOSTS* key);

/// Replaces y by a^x. x must be clear and lie between 1 and q - 1.
int R3410_generate_pubkey(GOSTS* key);

/// Prepares k, r = a^k mod p mod q, and x * r; a failure leaves none of them. k is the first 32 or fewer
/// bytes of `k_bytes`, big-endian, modulo q, or random when that is null.
int GOSTS_sign_setup(GOSTS* key, const uint8_t* k_bytes, int k_length);

}  // namespace tarnwell
