// The GOST R 34.10-94 signature key of a PSE in the older layout (keystore/pse/old_layout.h).
//
// A `key_record` is the 42 bytes of that key's file; when it is null, the file is read.
#pragma once

#include "keystore/key/summary.h"

namespace tarnwell {

/// A clear key of `SourceFormat::old_pse`.
EVP_PKEY* GOSTS_GetPrivateKey(PSE* pse, const uint8_t* key_record);

PKEY* GOSTS_get_pkey(PSE* pse);

/// Opens the PSE as `TARNLIB_init_ex` does with `kek_record`, and binds the inner key to it.
PKEY* GOSTS_get_pkey_ex(const char* directory, const uint8_t* kek_record, const uint8_t* key_record);

/// A record that holds the parameters of such keys.
EVP_PKEY* GOSTS_GetParameters();

}  // namespace tarnwell
