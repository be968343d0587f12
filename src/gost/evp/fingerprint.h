// Digests and HMACs in one call, in a new BUFFER.
//
// The digest is found as by `EVP_get_digestbynid`, so a GOST one gives its bytes REVERSED, and its HMAC
// matches nobody else's.
#pragma once

#include "frame/base/buffer.h"
#include "frame/object/nid.h"

namespace tarnwell {

BUFFER* HMAC_get(Nid digest, const void* key, int key_length, const void* data, int length);

BUFFER* FINGER_PRINT_get(Nid digest, const void* data, int length);

/// As text: "0a:ff:...".
BUFFER* FINGER_PRINT_get_hex(Nid digest, const void* data, int length);

}  // namespace tarnwell
