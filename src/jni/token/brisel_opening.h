// Opening the key at a path that Java gave, for the methods that use keys.
#pragma once

#include "jni/token/brisel_call.h"
#include "keystore/key/context.h"
#include "keystore/token/cryptoki.h"

namespace tarnwell {

/// A context for the key at `path`, under the PSE there, before the key is read. A local path names the
/// directory of a PSE, and means its usual key. Null leaves the entry to the caller.
Owned<PKEY_CTX> locate_key(WrapperCall& call, const char* path);

/// The same, with the key read: on a token that may ask for the PIN.
Owned<PKEY_CTX> read_key(WrapperCall& call, const char* path);

/// The record of a context that holds a key.
EVP_PKEY* record_of(PKEY_CTX& key);

/// Fails the call as a token would have.
Failed fail_with_token_error(const WrapperCall& call, CK_RV value, Cause cause);

}  // namespace tarnwell
