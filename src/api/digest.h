// TARN_DIGEST, and the method records that the other families of the TARN interface hash with.
//
// A method hashes into the object's own context, held by value: starting, feeding and copying a digest
// allocate nothing. The context is dropped at Final, so that a finished hash takes nothing more until Init.
#pragma once

#include <cstdint>
#include <variant>

#include "api/tarn.h"
#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "frame/base/type_tag.h"
#include "gost/hash/gosth.h"
#include "gost/hash/streebog.h"

namespace tarnwell {

/// How one hash is computed on a `TARN_DIGEST`. The operations give true or false; `update` takes no empty
/// data, and `final` writes `digest_length` bytes.
struct TARN_DIGEST_METHOD {
  int algorithm;  ///< Both GOST R 34.11-94 records say `TARN_DIGEST_GOSTR3411_94_CRYPTOPRO`.
  int block_length;
  int digest_length;
  bool (*init)(TARN_DIGEST& digest);
  bool (*update)(TARN_DIGEST& digest, ByteView data);
  bool (*final)(TARN_DIGEST& digest, uint8_t* output);
  void (*cleanup)(TARN_DIGEST& digest);
};

/// GOST R 34.11-94 under the object's S-box: the digest most significant byte first, REVERSED against RFC
/// 5831's byte strings, and the empty message hashed as one zero block.
const TARN_DIGEST_METHOD* TARN_gostr3411_94();
/// GOST R 34.11-94 in the order of RFC 5831 and other tools, with the CryptoPro rule for the empty message.
const TARN_DIGEST_METHOD* TARN_gostr3411_94_invert();
/// Streebog (RFC 6986) in the order of its byte strings and other tools.
const TARN_DIGEST_METHOD* TARN_stribog_256();
const TARN_DIGEST_METHOD* TARN_stribog_512();

/// None before Init and after Final.
using DigestContext = std::variant<std::monostate, GOSTH, Secret<STRIBOG>>;

struct TARN_DIGEST {
  TypeTag tag = TypeTag::digest;
  int algorithm = 0;  ///< The id it was made with.
  const TARN_DIGEST_METHOD* method = nullptr;
  int sbox = 0;  ///< A `TarnHashSbox`, for GOST R 34.11-94; 0 for Streebog.
  DigestContext context;
  int reversal = 0;  ///< Bit 0: Final reverses its output.
};

}  // namespace tarnwell
