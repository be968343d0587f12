// What the key agreement of the TARN interface (api/tarn.h) offers beyond it.
#pragma once

#include "keystore/key/context.h"

namespace tarnwell {

/// 1 when the keys of the two key objects can agree: of one type, on one curve and, for GOST R 34.10 keys,
/// on one parameter set; a 2001 pair also on one digest parameter set, which for 2012 keys their type fixes.
/// Otherwise 0 with last error 19, or 9 for a type that cannot agree.
int _check_alg_params(PKEY_CTX* own, PKEY_CTX* peer);

}  // namespace tarnwell
