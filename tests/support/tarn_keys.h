// Key objects for the tests of the TARN interface.
#pragma once

#include <stdexcept>

#include "api/owned.h"
#include "frame/base/bytes.h"
#include "keystore/key/context.h"

namespace tarnwell {

/// A new pair, under `pse` when one is given; the generator must run.
inline Owned<PKEY_CTX> generated_key(int algorithm, int parameter_set, PSE_CTX* pse = nullptr) {
  Owned<PKEY_CTX> key{TARN_KeyPairNew()};
  if (pse != nullptr && !TARN_KeyPairSetPSE(key.get(), pse)) throw std::runtime_error{"no PSE"};
  if (!TARN_KeyPairGenerate(key.get(), algorithm, parameter_set)) throw std::runtime_error{"no key pair"};
  return key;
}

/// A `TarnKeyEncoding` of the key; empty when it fails.
inline Bytes encoded_key(PKEY_CTX* key, int encoding) {
  Bytes bytes(4096);
  int length = static_cast<int>(bytes.size());
  if (!TARN_KeyPairGetEncoded(key, bytes.data(), &length, encoding)) return {};
  bytes.resize(length);
  return bytes;
}

}  // namespace tarnwell
