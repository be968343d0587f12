// Private keys under a password: EncryptedPrivateKeyInfo (RFC 5208), which libcrypto calls X509_SIG.
#pragma once

#include "gost/key/pkcs8.h"
#include "gost/pbe/schemes.h"

namespace tarnwell {

TARNWELL_OWNED(X509_SIG, ::X509_SIG_free);

/// Encrypts by the scheme that `PKCS5_pbe_set` or `PKCS5_pbe2_set` has made, which must serve one key only.
/// A null one, as they give on failure, fails.
X509_SIG* PKCS8_encrypt(const X509_ALGOR* scheme, ByteView password, const PKCS8_PRIV_KEY_INFO* info);

/// By PBES2, with a fresh salt and `default_iterations`.
X509_SIG* PKCS8_encrypt(const EVP_CIPHER* cipher, const EVP_MD* prf, ByteView password,
                        const PKCS8_PRIV_KEY_INFO* info);

PKCS8_PRIV_KEY_INFO* PKCS8_decrypt(const X509_SIG* encrypted, ByteView password);

/// Decrypts and converts, to a key of `SourceFormat::encrypted_pkcs8`.
Owned<EVP_PKEY> decrypt_private_key(const X509_SIG& encrypted, ByteView password);

}  // namespace tarnwell
