// Signatures and key agreement for callers that name a curve by its id and hold no key records.
//
// Points are in the octet form. A signature is r then s, and a hash the 32 bytes of GOST R 34.11-94 in the
// order of `GOSTH_final`. The functions that load a private key from a PSE are with the key store.
#pragma once

#include "gost/curve/built_in.h"
#include "gost/ecgost/ecdh.h"
#include "gost/hash/gosth.h"
#include "gost/mask/masked_key.h"

namespace tarnwell {

/// A message on its way to being signed or verified.
struct ECGOST_SIGN {
  GOSTH hash;
  Owned<ECGOST> key;
};

/// Null when the memory fails its test.
ECGOST_SIGN* ECGOST_SIGN_new();

/// Both accept null.
void ECGOST_SIGN_clean(ECGOST_SIGN* ctx);
void ECGOST_SIGN_free(ECGOST_SIGN* ctx);
TARNWELL_OWNED(ECGOST_SIGN, ECGOST_SIGN_free);

/// Cleans the context and begins a message. `start_value` is that of `GOSTH_init`.
int ECGOST_verify_init(ECGOST_SIGN* ctx, CurveId curve_id, const uint8_t* public_key, int public_length,
                       SboxId sbox_id, const uint8_t* start_value);

/// A null argument or a length below 1 only leaves `LastError::bad_argument`.
void ECGOST_update(ECGOST_SIGN* ctx, const void* data, int length);

/// After either, the context needs a new init. `sig` needs room for twice the length of q.
int ECGOST_sign_final(ECGOST_SIGN* ctx, uint8_t* sig, int* sig_length);
int ECGOST_verify_final(ECGOST_SIGN* ctx, const uint8_t* sig, int sig_length);

int ECGOST_verify_digest(CurveId curve_id, const uint8_t* public_key, int public_length, const uint8_t* hash,
                         const uint8_t* sig, int sig_length);

/// An object without keys, in `EcdhMode::compatible`.
ECDH* ECGOST_DH_new(CurveId curve_id);
inline void ECGOST_DH_free(ECDH* ecdh) { ECDH_free(ecdh); }

/// `ECDH_compute_key` with an encoded point.
int ECGOST_DH_compute_shared_secret(ECDH* ecdh, const uint8_t* peer, int peer_length);

/// The same; the shared x is then given out by `copy_out_quietly` (frame/encoding/copy_out.h), in its
/// SHORTEST big-endian form. A null `out` fails.
int ECGOST_DH_compute_key(ECDH* ecdh, const uint8_t* peer, int peer_length, uint8_t* out, int* out_length);

/// The hash of that shortest form, as a cipher key.
GOSTE_KEY* ECGOST_DH_get_secret_key(const ECDH* ecdh, SboxId sbox_id);

}  // namespace tarnwell
