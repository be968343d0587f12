// libcrypto's digests, in our records. MD2 and MDC2 have none: no installed provider offers them.
#pragma once

#include "gost/evp/digest.h"

namespace tarnwell {

/// These sign with RSA.
const EVP_MD* EVP_md5();
const EVP_MD* EVP_sha1();
const EVP_MD* EVP_sha224();
const EVP_MD* EVP_sha256();
const EVP_MD* EVP_sha384();
const EVP_MD* EVP_sha512();
const EVP_MD* EVP_ripemd160();

/// SHA-1 that signs with DSA. Its type, and so its name, is that of the DSA key.
const EVP_MD* EVP_dss1();

}  // namespace tarnwell
