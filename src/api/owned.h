// `Owned<T>` for the handles that the families of the TARN interface hold of one another.
#pragma once

#include "api/tarn.h"
#include "ossl/owned.h"

namespace tarnwell {

TARNWELL_OWNED(TARN_SECRET_KEY, TARN_SECRET_KEY_free);
TARNWELL_OWNED(TARN_DIGEST, TARN_DigestFree);
TARNWELL_OWNED(TARN_HMAC, TARN_HMACFree);

}  // namespace tarnwell
