// Reading a private key from bytes in any of the library's forms.
#pragma once

#include "gost/key/key.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

/// Tries encrypted PKCS #8, plain PKCS #8, the own DER forms and PEM, in that order; `source_format` tells
/// which it was. Unless it was the first, the thread's earlier error entries are gone.
///
/// The key then goes through `EVP_PKEY_generate_pubkey`, so an opaque one is made clear if `pse` is given,
/// and else stays opaque. `callback` gives the password, of at most 1024 bytes; it may be null.
EVP_PKEY* EVP_PKEY_read_buffer(const void* data, int length, PSE* pse, pem_password_cb* callback,
                               void* user_data);

}  // namespace tarnwell
