// Digests and HMACs of whole messages, in hexadecimal; "failed" when a call does.
#pragma once

#include <string>

#include "gost/evp/hmac.h"
#include "support/hex.h"

namespace tarnwell {

// The letters of "failed" are not all hex digits, so it cannot be mistaken for a digest.
inline std::string final_of(EVP_MD_CTX& context) {
  Bytes value(max_digest_size);
  int length = 0;
  return EVP_DigestFinal(&context, value.data(), &length) ? to_hex(bytes_at(value.data(), length)) : "failed";
}

inline std::string final_of(HMAC_CTX& context) {
  Bytes value(max_digest_size);
  int length = 0;
  return HMAC_Final(&context, value.data(), &length) ? to_hex(bytes_at(value.data(), length)) : "failed";
}

inline std::string hex_digest(const EVP_MD* digest, ByteView message) {
  EVP_MD_CTX context;
  // The results of init and update are not checked: a context that has failed stays so, and
  // final_of then reports it.
  EVP_DigestInit(&context, digest);
  EVP_DigestUpdate(&context, message.data(), message.size());
  return final_of(context);
}

inline std::string hex_hmac(const EVP_MD* digest, ByteView key, ByteView message) {
  // As with the digest, a failed init or update shows up in the final.
  HMAC_CTX context;
  HMAC_Init(&context, key.data(), key.size(), digest);
  HMAC_Update(&context, message.data(), message.size());
  return final_of(context);
}

}  // namespace tarnwell
