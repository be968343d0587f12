// Keys on the token's stand-in, through the contexts of a PSE that lives there.
#pragma once

#include "gost/evp/gost_digests.h"
#include "gost/key/sign.h"
#include "gost/key/validation.h"
#include "keystore/key/context.h"
#include "keystore/key/summary.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/token/fixture.h"

namespace tarnwell {

using Ids = std::vector<std::string>;

/// Null when the context has no key.
inline EVP_PKEY* record_of(const Owned<PKEY_CTX>& ctx) {
  const PKEY* summary = PKEY_CTX_get_pkey(ctx.get());
  return summary == nullptr ? nullptr : summary->key.get();
}

/// The pass-through digest record of the key's type, by which a ready hash is signed.
inline const EVP_MD* hash_record_for(const EVP_PKEY* key) {
  if (key->type == Nid::gost3410_2001) return EVP_cp_r3410_2001_dummy();
  return key->type == Nid::gost3410_2012_256 ? EVP_tc26_gost3410_2012_256_dummy()
                                             : EVP_tc26_gost3410_2012_512_dummy();
}

/// `hash` is BIG-endian, as the signature code reads it; a token gets it reversed. Empty on failure.
inline Bytes sign(const EVP_PKEY* key, ByteView hash) {
  if (key == nullptr) return {};
  EVP_MD_CTX hashing;
  Bytes signature(EVP_PKEY_size(key));
  int length = 0;
  if (EVP_SignInit(&hashing, hash_record_for(key)) && EVP_SignUpdate(&hashing, hash.data(), hash.size())) {
    EVP_SignFinal(&hashing, signature.data(), &length, key);
  }
  signature.resize(length);
  return signature;
}

inline bool verifies(const EVP_PKEY* key, ByteView hash, ByteView signature) {
  EVP_MD_CTX hashing;
  return key != nullptr && EVP_VerifyInit(&hashing, hash_record_for(key)) &&
         EVP_VerifyUpdate(&hashing, hash.data(), hash.size()) &&
         EVP_VerifyFinal(&hashing, signature.data(), std::ssize(signature), key) == 1;
}

class TokenKeys : public TokenTest {
 protected:
  TokenKeys() { pse->path = token.path(); }

  Owned<PKEY_CTX> context_for(std::string_view id, KeyContextFlag flags = {}) const {
    Owned<PKEY_CTX> ctx{PKEY_CTX_new()};
    PKEY_CTX_set_path(ctx.get(), token.path(id).c_str());
    PKEY_CTX_set_PSE(ctx.get(), pse.get());
    PKEY_CTX_set_flags(ctx.get(), flags);
    return ctx;
  }

  /// The context after a read, which has no key if that failed.
  Owned<PKEY_CTX> read(std::string_view id, KeyContextFlag flags = {}) const {
    Owned<PKEY_CTX> ctx = context_for(id, flags);
    PKEY_CTX_read(ctx.get());
    return ctx;
  }

  /// A new pair, which has not been written; null after a failure.
  Owned<PKEY_CTX> generated(std::string_view id, Nid algorithm = Nid::gost3410_2012_256,
                            Nid parameter_set = Nid::undef) const {
    Owned<PKEY_CTX> ctx = context_for(id);
    return PKEY_CTX_generate_key_pair(ctx.get(), algorithm, parameter_set) ? std::move(ctx) : nullptr;
  }

  static bool write(const Owned<PKEY_CTX>& ctx) {
    return PKEY_CTX_write(ctx.get(), Format::der, KeyForm::pkcs8);
  }

  /// Puts a key of memory on the token under that id.
  bool write(std::string_view id, EVP_PKEY* key) const {
    const Owned<PKEY_CTX> ctx = context_for(id);
    ctx->pkey.reset(PKEY_split_light(key));
    return write(ctx);
  }

  /// Those of the keys on the token, oldest first.
  Ids stored_ids(CK_OBJECT_CLASS key_class) const {
    Ids ids;
    for (const TokenObject& key : token->objects({{CKA_CLASS, number_value(key_class)}})) {
      ids.emplace_back(text_of(key.at(CKA_ID)));
    }
    return ids;
  }

  const Owned<PSE> pse{PSE_new()};
};

}  // namespace tarnwell
