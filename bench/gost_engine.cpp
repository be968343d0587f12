// Engines are deprecated, so this file alone goes past ossl/libcrypto.h.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "gost_engine.h"

#include <openssl/engine.h>
#include <openssl/evp.h>

#include <memory>

namespace tarnwell::bench {
namespace {

// The references that ENGINE_by_id and ENGINE_init take are not given back, so the engine stays
// loaded for the life of the process.
ENGINE* load_engine() {
  ENGINE* engine = ::ENGINE_by_id("gost");
  require(engine != nullptr && ::ENGINE_init(engine) && ::ENGINE_set_default(engine, ENGINE_METHOD_ALL));
  return engine;
}

Operation encrypting(const std::string& name) {
  // This comes before the lookup by name: the engine registers its ciphers as it loads, and
  // EVP_get_cipherbyname finds only registered names.
  ENGINE* engine = gost_engine();
  const std::shared_ptr<::EVP_CIPHER_CTX> context{::EVP_CIPHER_CTX_new(), ::EVP_CIPHER_CTX_free};
  const auto key_and_iv = sample_bytes(EVP_MAX_KEY_LENGTH);
  require(::EVP_EncryptInit_ex(context.get(), ::EVP_get_cipherbyname(name.c_str()), engine, key_and_iv.data(),
                               key_and_iv.data()));
  // EVP_EncryptUpdate may write up to a block less one byte beyond the input's length, hence the
  // longer output.
  return [context, input = sample_bytes(call_size),
          output = sample_bytes(call_size + EVP_MAX_BLOCK_LENGTH)]() mutable {
    int length = 0;
    require(::EVP_EncryptUpdate(context.get(), output.data(), &length, input.data(), call_size));
  };
}

Operation hashing(const std::string& name) {
  ENGINE* engine = gost_engine();
  const std::shared_ptr<::EVP_MD_CTX> context{::EVP_MD_CTX_new(), ::EVP_MD_CTX_free};
  require(::EVP_DigestInit_ex(context.get(), ::EVP_get_digestbyname(name.c_str()), engine));
  return [context, input = sample_bytes(call_size)] {
    require(::EVP_DigestUpdate(context.get(), input.data(), input.size()));
  };
}

}  // namespace

ENGINE* gost_engine() {
  // A static local is initialised once even when several threads arrive together.
  static ENGINE* const engine = load_engine();
  return engine;
}

Peer engine_cipher(const std::string& name) {
  // The engine is loaded when the setup runs, not when the peer is made.
  return {"engine", [=] { return encrypting(name); }};
}

Peer engine_digest(const std::string& name) {
  return {"engine", [=] { return hashing(name); }};
}

}  // namespace tarnwell::bench
