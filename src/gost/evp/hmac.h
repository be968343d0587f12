// HMAC (RFC 2104) over any digest record.
//
// A record that reverses its digest reverses the inner hash too, and the result then matches nobody else's.
// The standard GOST HMACs are those over `EVP_cp_r3411_94_invert` and `EVP_tc26_gost3411_2012_256` or `_512`.
#pragma once

#include "gost/evp/digest.h"

namespace tarnwell {

/// It belongs to one thread at a time, and wipes itself.
struct HMAC_CTX {
  EVP_MD_CTX inner;    ///< Has taken the key's inner pad.
  EVP_MD_CTX outer;    ///< Has taken the key's outer pad.
  EVP_MD_CTX working;  ///< The inner one, and the message so far.
};

// These calls give 1 or 0. Once one has failed, the context refuses all but an init.

/// Starts a message under the key, which may be empty. With neither key nor digest, it starts the message of
/// an unfinished context afresh. For many messages under one key, copy a context that has only been started.
int HMAC_Init(HMAC_CTX* context, const void* key, int key_length, const EVP_MD* digest);

int HMAC_Update(HMAC_CTX* context, const void* data, size_t length);

/// Writes the digest's `md_size` bytes and cleans the context. `length` may be null.
int HMAC_Final(HMAC_CTX* context, uint8_t* output, int* length);

/// The copy continues on its own. A source that has no key fails.
int HMAC_copy(HMAC_CTX* destination, const HMAC_CTX* source);

/// Wipes the context; null is ignored.
void HMAC_cleanup(HMAC_CTX* context);

}  // namespace tarnwell
