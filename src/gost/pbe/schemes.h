// Encryption under a password, by the scheme that an AlgorithmIdentifier names:
//
// - PBES1 (RFC 8018): DES or RC2, with MD5 or SHA-1.
// - The six schemes of PKCS #12 (RFC 7292), and two of our own that derive in the same way with
// `EVP_rus_hash`:
//   one for `EVP_rus_gfb`, and one for `EVP_cp_gost28147_89_cfb` with the current default S-box.
// - PBES2 (RFC 8018): any cipher that has an OID, and PBKDF2 with HMAC over SHA-1 or `EVP_rus_hash`.
//
// None of them authenticates. Under a stream cipher a wrong password gives wrong bytes, not a failure.
#pragma once

#include "frame/base/buffer.h"
#include "gost/evp/cipher.h"
#include "gost/pbe/kdf.h"

namespace tarnwell {

/// The identifier of a scheme other than PBES2. A count below 1 means `default_iterations`, a null salt a
/// random one, and a salt length of 0 means 8.
X509_ALGOR* PKCS5_pbe_set(Nid scheme, int iterations, const uint8_t* salt, int salt_length);

/// The same for PBES2, with a random IV. Any `prf` but `EVP_rus_hash`, null too, means SHA-1.
X509_ALGOR* PKCS5_pbe2_set(const EVP_CIPHER* cipher, const EVP_MD* prf, int iterations, const uint8_t* salt,
                           int salt_length);

/// Keys `context` for the scheme: 1 or 0.
int EVP_PBE_CipherInit(EVP_CIPHER_CTX* context, const X509_ALGOR* algorithm, ByteView password,
                       CipherDirection direction);

/// Encrypts or decrypts all of `data`.
BUFFER* PKCS12_pbe_crypt(const X509_ALGOR* algorithm, ByteView password, ByteView data,
                         CipherDirection direction);

/// Runs a whole message through a keyed context; null on failure.
Owned<BUFFER> cipher_message(EVP_CIPHER_CTX& context, ByteView message);

}  // namespace tarnwell
