// `Owned<T>` for the handles of the TARN interface, for the families that hold one another's objects and
// for C++ callers inside the library. The key object and the PSE handle have theirs in keystore/.
#pragma once

#include "api/tarn.h"
#include "ossl/owned.h"

namespace tarnwell {

TARNWELL_OWNED(TARN_SECRET_KEY, TARN_SECRET_KEY_free);
TARNWELL_OWNED(TARN_CIPHER, TARN_CipherFree);
TARNWELL_OWNED(TARN_DIGEST, TARN_DigestFree);
TARNWELL_OWNED(TARN_HMAC, TARN_HMACFree);
TARNWELL_OWNED(TARN_SIGN_CTX, TARN_SignFree);
TARNWELL_OWNED(TARN_KEY_AGREE, TARN_KeyAgreeFree);
TARNWELL_OWNED(TARN_KEY_DERIVE, TARN_KeyDeriveFree);
TARNWELL_OWNED(TARN_KEY_WRAP, TARN_KeyWrapFree);

}  // namespace tarnwell
