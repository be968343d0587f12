// Keys made from the published examples of GOST R 34.10-94.
#pragma once

#include "gost/r3410/key.h"
#include "ossl/number.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {

inline Owned<BIGNUM> number_in(const KnownAnswer& answer, const std::string& name) {
  return number_from_be(answer.bytes(name));
}

/// Big-endian, without leading zeros.
inline Bytes shortest_bytes(const Owned<BIGNUM>& number) {
  Bytes bytes(number ? BN_num_bytes(number.get()) : 0);
  if (!bytes.empty()) ::BN_bn2bin(number.get(), bytes.data());
  return bytes;
}

inline Bytes shortest_bytes(const Owned<MaskedNumber>& number) {
  return number ? shortest_bytes(Owned<BIGNUM>{BN_unmask(number.get())}) : Bytes{};
}

/// The 512-bit example of annex A.
inline KnownAnswer annex_example() { return known_answers("signatures.txt", "signature 94").front(); }

inline Owned<GOSTS> annex_key() {
  const KnownAnswer example = annex_example();
  Owned<GOSTS> key{GOSTS_new()};
  key->p = number_in(example, "p");
  key->q = number_in(example, "q");
  key->a = number_in(example, "a");
  key->y = number_in(example, "y");
  key->x.reset(BN_mask(number_in(example, "x").get()));
  return key;
}

}  // namespace tarnwell
