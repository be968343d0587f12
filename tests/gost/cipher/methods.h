// The block ciphers of GOST R 34.12-2015 under the names that the known answers and the peers use.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "gost/cipher/kuznyechik.h"
#include "gost/cipher/magma.h"

namespace tarnwell {

inline std::array<const GOSTR3413_METHOD*, 2> all_methods() {
  return {GOSTR3413_kuznyechik(), GOSTR3413_magma()};
}

inline const GOSTR3413_METHOD* method_named(const std::string& name) {
  if (name == "kuznyechik") return GOSTR3413_kuznyechik();
  if (name == "magma") return GOSTR3413_magma();
  throw std::invalid_argument{"no such cipher: " + name};
}

}  // namespace tarnwell
