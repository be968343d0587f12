// The token's stand-in, put where the library finds it.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "support/token/control.h"

namespace tarnwell {

/// A key pair as it crosses the PKCS #11 interface: parameter sets in DER, numbers little-endian.
struct TokenKeyPair {
  CK_KEY_TYPE key_type;
  Bytes curve;
  Bytes digest_parameters;
  Bytes private_value;
  Bytes public_value;
};

/// Loads the stand-in by its path, after which the library finds it by name. `->` leads to its controls.
class LoadedToken {
 public:
  LoadedToken() : library_{dlopen(TARNWELL_TOKEN_STAND_IN, RTLD_NOW)} {
    if (library_ == nullptr) throw std::runtime_error{dlerror()};
  }
  ~LoadedToken() { dlclose(library_); }
  LoadedToken(const LoadedToken&) = delete;
  LoadedToken& operator=(const LoadedToken&) = delete;

  TokenControl* operator->() const { return exported<decltype(gost_token_control)>("gost_token_control")(); }

  const CK_FUNCTION_LIST& functions() const {
    CK_FUNCTION_LIST* list = nullptr;
    exported<decltype(C_GetFunctionList)>("C_GetFunctionList")(&list);
    return *list;
  }

  /// The token's path, or that of an object on it.
  static std::string path(std::string_view id = {}) {
    const std::string prefix = std::string{"pkcs11:\\"} + TokenControl::module_name;
    return id.empty() ? prefix : prefix + '\\' + std::string{id};
  }

  /// Stores both keys under the standard labels, fit for every use. No call is counted.
  void import_key_pair(std::string_view id, const TokenKeyPair& pair) const {
    const auto store = [&](TokenObject key) {
      key.insert({{CKA_ID, text_value(id)},
                  {CKA_KEY_TYPE, number_value(pair.key_type)},
                  {CKA_GOSTR3410_PARAMS, pair.curve},
                  {CKA_GOSTR3411_PARAMS, pair.digest_parameters}});
      (*this)->store(key);
    };
    store({{CKA_CLASS, number_value(CKO_PRIVATE_KEY)},
           {CKA_LABEL, text_value("Private Key")},
           {CKA_VALUE, pair.private_value},
           {CKA_SIGN, flag_value(true)},
           {CKA_DERIVE, flag_value(true)},
           {CKA_UNWRAP, flag_value(true)}});
    store({{CKA_CLASS, number_value(CKO_PUBLIC_KEY)},
           {CKA_LABEL, text_value("Public Key")},
           {CKA_VALUE, pair.public_value},
           {CKA_VERIFY, flag_value(true)}});
  }

 private:
  template <class Function>
  Function* exported(const char* name) const {
    return reinterpret_cast<Function*>(dlsym(library_, name));
  }

  void* library_;
};

}  // namespace tarnwell
