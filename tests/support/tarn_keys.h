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

/// A `TarnKeyEncoding` of the key, through the getter of one of the three families; empty when it fails.
inline Bytes encoded_key(PKEY_CTX* key, int encoding,
                         int (*get)(PKEY_CTX*, uint8_t*, int*, int) = TARN_KeyPairGetEncoded) {
  Bytes bytes(4096);
  int length = static_cast<int>(bytes.size());
  if (!get(key, bytes.data(), &length, encoding)) return {};
  bytes.resize(length);
  return bytes;
}

}  // namespace tarnwell
