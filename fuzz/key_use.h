// What an application does with a key that it has read: print it, check it, and verify a signature with it;
// with a private key, sign first and check that the pair agrees.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "frame/encoding/stream.h"
#include "gost/evp/digest.h"
#include "gost/evp/names.h"
#include "gost/key/key.h"
#include "gost/key/print.h"
#include "gost/key/public_key_info.h"
#include "gost/key/sign.h"
#include "gost/key/validation.h"

namespace tarnwell::fuzz {

inline constexpr std::string_view signed_message = "The quick brown fox jumps over the lazy dog";

/// The digest record that signs with the key, or null.
inline const EVP_MD* digest_for(const EVP_PKEY& key) {
  return EVP_get_digestbynid(EVP_PKEY_fix_digest(&key, Nid::undef));
}

/// Verifies `signature`, or, when it is empty, a fixed one that fails at the last comparison.
inline void verify_with(const EVP_PKEY& key, std::vector<uint8_t> signature) {
  const EVP_MD* digest = digest_for(key);
  if (digest == nullptr) return;
  if (signature.empty())
    signature.assign(static_cast<size_t>(std::clamp(EVP_PKEY_size(&key), 1, 1024)), 0x5a);
  EVP_MD_CTX context;
  if (EVP_VerifyInit(&context, digest) &&
      EVP_VerifyUpdate(&context, signed_message.data(), signed_message.size())) {
    static_cast<void>(EVP_VerifyFinal(&context, signature.data(), static_cast<int>(signature.size()), &key));
  }
}

/// Prints the key, checks its public value, and verifies the fixed signature.
inline void use_public_key(const EVP_PKEY& key) {
  const Owned<BIO> text = memory_stream();
  static_cast<void>(print_public_key(text.get(), &key));
  static_cast<void>(EVP_PKEY_is_pubkey_valid(&key, 1));
  verify_with(key, {});
}

/// Also signs with a private key, and checks it against its own public key as a certificate would carry it.
inline void use_private_key(EVP_PKEY& key) {
  use_public_key(key);
  X509_PUBKEY* info = nullptr;
  if (X509_PUBKEY_set(&info, &key) == 1) {
    const Owned<X509_PUBKEY> owned{info};
    const Owned<EVP_PKEY> public_key{X509_PUBKEY_get(info)};
    if (public_key) static_cast<void>(is_key_pair(public_key.get(), &key));
  }
  const EVP_MD* digest = digest_for(key);
  if (digest == nullptr) return;
  std::vector<uint8_t> signature(static_cast<size_t>(std::max(EVP_PKEY_size(&key), 1)));
  int length = 0;
  EVP_MD_CTX context;
  if (EVP_SignInit(&context, digest) &&
      EVP_SignUpdate(&context, signed_message.data(), signed_message.size()) &&
      EVP_SignFinal(&context, signature.data(), &length, &key) == 1) {
    signature.resize(static_cast<size_t>(length));
    verify_with(key, std::move(signature));
  }
}

}  // namespace tarnwell::fuzz
