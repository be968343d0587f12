// GOST domain parameters as text, laid out as libcrypto prints those of DSA. Numbers are BIG-endian.
#pragma once

#include "gost/ecgost/key.h"
#include "gost/r3410/key.h"

namespace tarnwell {

/// Each gives 1, or 0 for a null argument or a failed write. What the key lacks is left out.
int R3410params_print(BIO* stream, const GOSTS* key);
int ECGOSTparams_print(BIO* stream, const ECGOST* key);

}  // namespace tarnwell
