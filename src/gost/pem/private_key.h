// Private keys of any type as PEM. Ciphers, passwords and callbacks are as in gost/pem/block.h.
#pragma once

#include "gost/key/key.h"
#include "gost/pem/block.h"

namespace tarnwell {

/// The first private key on the stream, in an own form or as PKCS #8, encrypted or not; `source_format` tells
/// which. Unless `slot` is null, the new record replaces the one there, whose reference is dropped.
EVP_PKEY* PEM_read_bio_PrivateKey(BIO* stream, EVP_PKEY** slot, pem_password_cb* callback, void* user_data);

/// The form of `i2d_PrivateKey`, which the CryptoPro and TC26 types do not have.
int PEM_write_bio_PrivateKey(BIO* stream, const EVP_PKEY* key, const EVP_CIPHER* cipher, const void* password,
                             int password_length, pem_password_cb* callback, void* user_data);
int PEM_write_PrivateKey(FILE* file, const EVP_PKEY* key, const EVP_CIPHER* cipher, const void* password,
                         int password_length, pem_password_cb* callback, void* user_data);

/// PKCS #8; with a cipher, encrypted by PBES2 as `PKCS5_pbe2_set` says.
int PEM_write_bio_PKCS8PrivateKey(BIO* stream, EVP_PKEY* key, const EVP_CIPHER* cipher, const EVP_MD* prf,
                                  const void* password, int password_length, pem_password_cb* callback,
                                  void* user_data);
int PEM_write_PKCS8PrivateKey(FILE* file, EVP_PKEY* key, const EVP_CIPHER* cipher, const EVP_MD* prf,
                              const void* password, int password_length, pem_password_cb* callback,
                              void* user_data);

}  // namespace tarnwell
