// The S-boxes of the TARN interface that libgcrypt also has, by the OIDs that name them to it (RFC 4357,
// RFC 7836).
#pragma once

#include <string>

#include "api/tarn.h"

namespace tarnwell {

struct LibgcryptSbox {
  int sbox;
  std::string oid;
};

inline const LibgcryptSbox libgcrypt_sboxes[] = {{TARN_SBOX_CRYPTOPRO_A, "1.2.643.2.2.31.1"},
                                                 {TARN_SBOX_TC26_B, "1.2.643.7.1.2.5.1.1"}};

}  // namespace tarnwell
