// The signature methods of the Sign and Verify objects of the TARN interface (api/tarn.h).
//
// Byte order: a hash is read as a BIG-endian number, whichever way it reaches the method, and a signature is
// r then s, each big-endian in half of it. A token gives s then r, which the method turns round.
#pragma once

#include <array>
#include <cstdint>

#include "api/tarn.h"
#include "frame/base/bytes.h"
#include "frame/object/nid.h"
#include "keystore/key/context.h"
#include "keystore/key/summary.h"

namespace tarnwell {

/// How the keys of one type sign. The records are constant and shared.
struct TARN_SIGN_METHOD {
  int algorithm;               ///< A `TarnSignAlgorithm`.
  std::array<int, 5> digests;  ///< The first is the default; the others are 0.
  int signature_length;        ///< Also twice the length of the hash.
  /// Give 1 or 0, with an entry under `TarnFunction::TARN_SignMethod` or `TARN_VerifyMethod`. The key has
  /// been found fit: present, of `key_type`, with the part needed.
  int (*sign)(PKEY_CTX* key, const PKEY& pkey, ByteView hash, uint8_t* signature, int* length);
  int (*verify)(const PKEY& pkey, ByteView hash, ByteView signature);
  Nid key_type;
};

const TARN_SIGN_METHOD* TARN_ecgost2001();
const TARN_SIGN_METHOD* TARN_ecgost2001_cp();
const TARN_SIGN_METHOD* TARN_ecgost2012_256();
const TARN_SIGN_METHOD* TARN_ecgost2012_512();

}  // namespace tarnwell
