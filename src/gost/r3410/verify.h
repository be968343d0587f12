// Verification of GOST R 34.10-94 signatures. Each call gives 1 for success or a valid signature, else 0.
//
// A digest is read BIG-endian, which is how `GOSTH_final` writes it.
#pragma once

#include "gost/hash/gosth.h"
#include "gost/r3410/key.h"
#include "gost/r3410/parameters.h"

namespace tarnwell {

/// `type` chooses the `SignatureForm`: TLS for `Nid::undef`, CryptoPro for
/// `Nid::gost3410_94_with_gost3411_94`, otherwise DER. A well-formed signature that does not match leaves
/// `LastError::signature_mismatch`. Whether y is a sound public key is not tested here.
int GOSTS_verify(Nid type, const GOSTS* key, const uint8_t* digest, int digest_length,
                 const uint8_t* signature, int signature_length);

// The calls below take a built-in parameter set, y as 128 bytes big-endian, and a signature in the TLS form.

/// `digest` has 32 bytes.
int GOSTS_verify_digest(ParamSetId id, const uint8_t* public_key, const uint8_t* digest,
                        const uint8_t* signature, int signature_length);

/// Verifies a message that arrives in pieces, hashing it with GOST R 34.11-94.
struct GOSTS_SIGN {
  GOSTH hash;
  Owned<GOSTS> key;
};

/// Null when the memory fails its test.
GOSTS_SIGN* GOSTS_SIGN_new();

/// Both ignore null.
void GOSTS_SIGN_clean(GOSTS_SIGN* context);
void GOSTS_SIGN_free(GOSTS_SIGN* context);
TARNWELL_OWNED(GOSTS_SIGN, GOSTS_SIGN_free);

/// Starts a message, whatever the context held. `start_vector` is that of `GOSTH_init`.
int GOSTS_verify_init(GOSTS_SIGN* context, ParamSetId id, const uint8_t* public_key, SboxId sbox_id,
                      const uint8_t* start_vector);

/// Returns `length`; hashing nothing is a bad argument.
int GOSTS_update(GOSTS_SIGN* context, const void* data, int length);

int GOSTS_verify_final(GOSTS_SIGN* context, const uint8_t* signature, int signature_length);

}  // namespace tarnwell
