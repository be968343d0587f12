#pragma once

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// What the current generator delivers when asked for `count` bytes.
inline Bytes draw(int count) {
  Bytes bytes(count);
  bytes.resize(RAND_bytes(bytes.data(), count));
  return bytes;
}

}  // namespace tarnwell
