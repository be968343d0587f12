// Finding the built-in S-boxes of GOST 28147-89 and GOST R 34.11-94, by name, id or parameter set.
//
// An S-box crosses the interface as a pointer to the 64 bytes of an `Sbox`; those returned here are static.
// What is not found gives null, or no NID, and `LastError::unknown_parameter_set`.
#pragma once

#include "frame/object/nid.h"
#include "gost/cipher/sbox_sets.h"

namespace tarnwell {

enum class SboxId : int {
  hash_default = 21,
  hash_cryptopro = 22,
  test = 23,  ///< Serves the cipher and the hash.
  cipher_default = 31,
  cryptopro_a = 32,
  cryptopro_b = 33,
  cryptopro_c = 34,
  cryptopro_d = 35,
  tc26_a = 36,
  tc26_b = 37,  ///< param-Z.
  tc26_c = 38,
  tc26_d = 39,
  tc26_e = 40,
  tc26_f = 41,
};

inline const uint8_t* GOSTE_get_sbox() { return GOSTE_sbox.data(); }
inline const uint8_t* GOSTH_get_sbox() { return GOSTH_sbox.data(); }
inline const uint8_t* GOSTH_get_test_sbox() { return SelTabA.data(); }
inline const uint8_t* CP_GOSTH_get_sbox() { return crypto_pro_hash_sbox.data(); }
inline const uint8_t* CP_GOSTE_get_sbox_A() { return crypto_pro_enc_sbox_A.data(); }
inline const uint8_t* CP_GOSTE_get_sbox_B() { return crypto_pro_enc_sbox_B.data(); }
inline const uint8_t* CP_GOSTE_get_sbox_C() { return crypto_pro_enc_sbox_C.data(); }
inline const uint8_t* CP_GOSTE_get_sbox_D() { return crypto_pro_enc_sbox_D.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_A() { return GOSTE_sbox_TC26_A.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_B() { return GOSTE_sbox_TC26_B.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_C() { return GOSTE_sbox_TC26_C.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_D() { return GOSTE_sbox_TC26_D.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_E() { return GOSTE_sbox_TC26_E.data(); }
inline const uint8_t* TC26_GOSTE_get_sbox_F() { return GOSTE_sbox_TC26_F.data(); }

/// The process-wide default of the CryptoPro modes, at first CryptoPro A.
const uint8_t* CP_GOSTE_get_sbox();
int CP_GOSTE_set_sbox(Nid parameter_set);

/// The cipher's ids and the hash's.
const uint8_t* GOSTE_nid2sbox(SboxId id);
const uint8_t* GOSTH_nid2sbox(SboxId id);

/// The CryptoPro and TC26 parameter sets, and the latter alone.
const uint8_t* CP_GOSTE_nid2sbox(Nid parameter_set);
const uint8_t* TC26_GOSTE_nid2sbox(Nid parameter_set);

/// By content. Only CryptoPro A to D and param-Z have an OID, and so an answer. Null sets no last error.
Nid CP_GOSTE_sbox2nid(const uint8_t* sbox);

}  // namespace tarnwell
