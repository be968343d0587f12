// nettle's digests and HMAC over its generic hash records, for the peer tests.
#pragma once

#include <nettle/hmac.h>
#include <nettle/nettle-meta.h>

#include <array>
#include <cstdint>

#include "frame/base/bytes.h"

namespace tarnwell {

/// Room for any of nettle's hash states.
using NettleState = std::array<uint64_t, 64>;

inline Bytes nettle_digest(const nettle_hash& hash, ByteView message) {
  NettleState state;
  Bytes value(hash.digest_size);
  hash.init(&state);
  hash.update(&state, message.size(), message.data());
  hash.digest(&state, value.size(), value.data());
  return value;
}

/// RFC 2104.
inline Bytes nettle_hmac(const nettle_hash& hash, ByteView key, ByteView message) {
  NettleState outer, inner, state;
  Bytes value(hash.digest_size);
  hmac_set_key(&outer, &inner, &state, &hash, key.size(), key.data());
  hmac_update(&state, &hash, message.size(), message.data());
  hmac_digest(&outer, &inner, &state, &hash, value.size(), value.data());
  return value;
}

}  // namespace tarnwell
