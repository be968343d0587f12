#include "ossl/algorithms.h"

#include <openssl/provider.h>

namespace tarnwell {
namespace {

OSSL_LIB_CTX* new_context() {
  OSSL_LIB_CTX* context = allocated(::OSSL_LIB_CTX_new());
  // A provider that is not installed shows later, as algorithms that are missing.
  for (const char* provider : {"default", "legacy"}) ::OSSL_PROVIDER_load(context, provider);
  return context;
}

/// Never freed: another thread may still be using an algorithm of it when the library stops.
OSSL_LIB_CTX* private_context() {
  static OSSL_LIB_CTX* const context = new_context();
  return context;
}

}  // namespace

const ::EVP_MD* fetch_digest(const char* name) {
  const LibcryptoErrorScope scope;
  return ::EVP_MD_fetch(private_context(), name, nullptr);
}

const ::EVP_CIPHER* fetch_cipher(const char* name) {
  const LibcryptoErrorScope scope;
  return ::EVP_CIPHER_fetch(private_context(), name, nullptr);
}

}  // namespace tarnwell
