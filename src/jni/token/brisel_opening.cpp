#include "jni/token/brisel_opening.h"

#include <array>

#include "frame/file/path.h"
#include "keystore/pse/context.h"

namespace tarnwell {
namespace {

bool set_key_path(PKEY_CTX* key, const char* path) {
  if (is_pkcs11_token(path)) return PKEY_CTX_set_path(key, path);
  std::array<char, file_name_size> file;
  return PSE_CTX_pkey_fname(path, file.data()) != nullptr && PKEY_CTX_set_path(key, file.data());
}

}  // namespace

Owned<PKEY_CTX> locate_key(WrapperCall& call, const char* path) {
  const Owned<PSE_CTX> store{PSE_CTX_new()};
  Owned<PKEY_CTX> key{PKEY_CTX_new()};
  const bool located = PSE_CTX_set_path(store.get(), path, 0) &&
                       PSE_CTX_set_user_data(store.get(), call.user_data()) && PSE_CTX_read(store.get()) &&
                       PKEY_CTX_set_user_data(key.get(), call.user_data()) && set_key_path(key.get(), path) &&
                       PKEY_CTX_set_PSE(key.get(), PSE_CTX_get_pse(store.get()));
  return located ? std::move(key) : nullptr;
}

Owned<PKEY_CTX> read_key(WrapperCall& call, const char* path) {
  Owned<PKEY_CTX> key = locate_key(call, path);
  return key && PKEY_CTX_read(key.get()) ? std::move(key) : nullptr;
}

EVP_PKEY* record_of(PKEY_CTX& key) { return PKEY_CTX_get_pkey(&key)->key.get(); }

Failed fail_with_token_error(const WrapperCall& call, CK_RV value, Cause cause) {
  ERR_set_last_token_error(value, TokenErrorSource::pkcs11);
  return call.fail(cause);
}

}  // namespace tarnwell
