// Public keys on a token. `CKA_VALUE` is x then y, each LITTLE-endian.
#pragma once

#include "gost/key/key.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// A new record of the current object, a public key.
///
/// The key type does not tell the two editions of 256-bit keys apart: one is taken for a 2012 key when the
/// token supports those and its digest set is not CryptoPro's. A missing digest set becomes the algorithm's.
/// The cipher set is kept only for a 2001 key, and only when it is not CryptoPro A.
EVP_PKEY* EVP_PKEY_pkcs11_read(PKCS11_OBJECT* token);

/// The same for any object; the current one stays.
Owned<EVP_PKEY> read_public_key(PKCS11_OBJECT& token, CK_OBJECT_HANDLE handle);

/// Whether that object is the public key of `record`.
bool holds_public_key_of(PKCS11_OBJECT& token, CK_OBJECT_HANDLE handle, const EVP_PKEY& record);

/// The public key with the id of the current object, a private key; nothing when there is none, or after an
/// entry. A lookup by the id that found the private key could lead elsewhere: "31" may also find "1".
std::optional<CK_OBJECT_HANDLE> find_public_half(PKCS11_OBJECT& token);

}  // namespace tarnwell
