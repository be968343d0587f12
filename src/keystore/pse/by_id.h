// Signatures and key pairs for callers that name their parameters by id, and hold a private key only as the
// 36 bytes of its protected form. Those fit 256-bit curves alone: on a larger one they are refused.
//
// The other half of this interface, with its byte orders, is gost/ecgost/by_id.h. Points are given out by
// `copy_out_quietly` (frame/encoding/copy_out.h), and a null area for one fails.
#pragma once

#include "gost/ecgost/by_id.h"
#include "gost/r3410/parameters.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

enum class EcgostFlag : int32_t {
  none = 0,
  prepare_nonce = 1,  ///< The init runs `ECGOST_sign_setup`.
  compressed = 2,     ///< The form of a point that is given out.
};
TARNWELL_FLAGS(EcgostFlag);

/// Cleans the context and begins a message. `start_value` is that of `GOSTH_init`.
int ECGOST_sign_init(ECGOST_SIGN* ctx, PSE* pse, CurveId curve_id, const uint8_t* opaque_key, SboxId sbox_id,
                     const uint8_t* start_value, EcgostFlag flags);

/// `sig` needs room for 64 bytes.
int ECGOST_sign_digest(PSE* pse, CurveId curve_id, const uint8_t* opaque_key, const uint8_t* hash,
                       uint8_t* sig, int* sig_length);

/// A new key pair. Any failure zeroes `opaque_key`.
int ECGOST_generate_key(PSE* pse, CurveId curve_id, uint8_t* opaque_key, uint8_t* public_key,
                        int* public_length, EcgostFlag flags);

int ECGOST_generate_public_key(PSE* pse, CurveId curve_id, const uint8_t* opaque_key, uint8_t* public_key,
                               int* public_length, EcgostFlag flags);

/// Replaces the object's key pair and gives out its public point. The pair is the given one when both halves
/// are given, and otherwise new. Without a PSE, `opaque_key` is the CLEAR private value, 32 bytes big-endian.
int ECGOST_DH_generate_key(ECDH* ecdh, PSE* pse, const uint8_t* opaque_key, const uint8_t* public_key,
                           int public_length, uint8_t* out, int* out_length, EcgostFlag flags);

/// The public key of GOST R 34.10-94, in 128 bytes big-endian.
int GOSTS_generate_public_key(PSE* pse, ParamSetId id, const uint8_t* opaque_key, uint8_t* public_key);

}  // namespace tarnwell
