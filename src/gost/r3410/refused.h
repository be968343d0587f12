// What Tarnwell does not offer with GOST R 34.10-94, which is withdrawn: new keys, signing and key agreement.
//
// Each call gives 0 and `Reason::unknown_algorithm`; all but the first two also `LastError::unsupported`.
#pragma once

#include "gost/r3410/key.h"

namespace tarnwell {

int GOSTS_sign(Nid type, GOSTS* key, const uint8_t* digest, int digest_length, uint8_t* signature,
               int* signature_length);
int GOSTS_key_pair_generation(GOSTS* key);

int GOSTS_generate_key();
int GOSTS_sign_init();
int GOSTS_sign_final();
int GOSTS_sign_digest();
int GOSTS_DH_new();
int GOSTS_DH_generate_key();
int GOSTS_DH_compute_key();
int GOSTS_DH_compute_shared_secret();
int GOSTS_DH_get_secret_key();
int GOSTS_EG_generate_key();
int GOSTS_EG_compute_key();
int GOSTS_EG_compute_shared_secret();

}  // namespace tarnwell
