// The GOST R 34.11-94 digest of a file.
#pragma once

#include "gost/cipher/sbox.h"

namespace tarnwell {

/// `GOSTH_digest` of the whole file, in its byte order and with its rule for a null `out`. An unknown id
/// selects `GOSTH_sbox` and leaves `LastError::unknown_parameter_set`, but is no failure.
uint8_t* GOSTH_file_digest(const char* path, uint8_t* out, SboxId sbox_id);

}  // namespace tarnwell
