// The sign and verify slots of the standard digest records. The arithmetic is libcrypto's.
#pragma once

#include "frame/base/bytes.h"
#include "gost/key/key.h"

namespace tarnwell {

/// RSASSA-PKCS1-v1_5 (RFC 8017, 8.2); `type` is the hash's.
bool sign_with_rsa(Nid type, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& record);
bool verify_with_rsa(Nid type, ByteView hash, ByteView signature, const EVP_PKEY& record);

/// The signature is SEQUENCE { r INTEGER, s INTEGER }.
bool sign_with_dsa(Nid type, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& record);
bool verify_with_dsa(Nid type, ByteView hash, ByteView signature, const EVP_PKEY& record);

}  // namespace tarnwell
