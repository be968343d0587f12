// The mechanisms that serve each key algorithm, and which of them a token has.
#pragma once

#include <optional>

#include "gost/key/key.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// GOST R 34.10-2001, or GOST R 34.10-2012 of either size.
struct TokenAlgorithm {
  Nid nid;
  int size;  ///< In bytes, of a coordinate and of the hash.
  Nid digest_set;
  Nid signed_digest;  ///< The `type` of the digest records that sign with it.
  CK_MECHANISM_TYPE generate;
  CK_MECHANISM_TYPE sign;
  CK_MECHANISM_TYPE derive;
  CK_MECHANISM_TYPE digest;
  CK_MECHANISM_TYPE wrap = CKM_GOSTR3410_KEY_WRAP;
};

/// Null when there is none.
const TokenAlgorithm* token_algorithm(Nid nid);
const TokenAlgorithm* token_algorithm_signing(Nid digest);

/// 0, without an entry, for another algorithm or a null `mechanism`.
int pkcs11_get_derive_mechanism_type(Nid algorithm, CK_MECHANISM_TYPE* mechanism);
int pkcs11_get_wrap_mechanism_type(Nid algorithm, CK_MECHANISM_TYPE* mechanism);

/// What a token can do with the keys of one algorithm.
struct TokenAbilities {
  bool signs = false;
  bool is_supported = false;  ///< It signs and generates, and knows the algorithm's edition of the standard.
  bool derives = false;
  bool unwraps = false;

  const EVP_PKEY_METHOD* key_method() const;

  /// Adds the uses beyond signing to the template of a private key.
  void permit(PKCS11_ATTRIBUTES& private_key) const;
};

/// None for another algorithm; nothing, after an entry, when the token does not list its mechanisms.
std::optional<TokenAbilities> abilities_of(PKCS11_OBJECT& token, Nid algorithm);

/// `Found::no` for null too.
Found pkcs11_key_algorithm_supported(PKCS11_OBJECT* token, Nid algorithm);

}  // namespace tarnwell
