// Short ways to make elliptic-curve keys and signatures.
#pragma once

#include <stdexcept>

#include "gost/ecgost/ecdh.h"
#include "gost/ecgost/signature.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {

constexpr Nid raw_form{0};
constexpr Nid cryptopro_form{273};
constexpr Nid der_form{182};

/// Installs a generator with bytes to spare.
inline ScriptedRandom ample_random() { return ScriptedRandom{TestRandom{}.bytes(1 << 16)}; }

// Has a curve but neither d nor Q. The `Owned` curve made here is a temporary that ends with the
// statement, so callers reach the curve through `key->curve()`.
inline Owned<ECGOST> blank_key(const ECURVE_DEF* definition) {
  return Owned<ECGOST>{ECGOST_new(make_curve(definition).get())};
}

/// From a big-endian d.
inline Owned<ECGOST> key_of(const ECURVE_DEF* definition, ByteView d) {
  Owned<ECGOST> key = blank_key(definition);
  // d must be in place first, since the public point is computed from it.
  key->d.reset(new MaskedNumber{d});
  if (!ECGOST_generate_pubkey(key.get())) throw std::invalid_argument{"not a private value"};
  return key;
}

inline Owned<ECGOST> fresh_key(const ECURVE_DEF* definition) {
  Owned<ECGOST> key = blank_key(definition);
  if (!ECGOST_key_pair_generation(key.get())) throw std::runtime_error{"no key pair"};
  return key;
}

/// From a point in the CryptoPro form.
inline Owned<ECGOST> public_key_of(const ECURVE_DEF* definition, ByteView point) {
  Owned<ECGOST> key = blank_key(definition);
  key->set_Q(
      Owned<ECPOINT>{CP_ECPOINT_bin2point(nullptr, point.data(), std::ssize(point), key->curve())}.get());
  return key;
}

// Takes ownership of `buffer`, which is freed on return once its bytes are copied. Null gives an
// empty result, the same as an empty buffer.
inline Bytes taken(BUFFER* buffer) {
  const Owned<BUFFER> owned{buffer};
  return owned ? Bytes{owned->bytes().begin(), owned->bytes().end()} : Bytes{};
}

/// Empty on failure.
inline Bytes sign(Nid type, ECGOST* key, ByteView digest) {
  // Sized for the DER form whatever `type` is, then cut to the length that `ECGOST_sign` reports.
  // On failure it is cut to nothing, so a half-written signature cannot reach a test.
  Bytes signature(signature_size(SignatureForm::der, key->curve()->order_size()));
  int length = 0;
  const int done = ECGOST_sign(type, key, digest.data(), std::ssize(digest), signature.data(), &length);
  signature.resize(done ? length : 0);
  return signature;
}

// Passes on the `int` of `ECGOST_verify` unchanged, so a test can compare the exact result and not
// just its truth.
inline int verify(Nid type, const ECGOST* key, ByteView digest, ByteView signature) {
  return ECGOST_verify(type, key, digest.data(), std::ssize(digest), signature.data(), std::ssize(signature));
}

/// The shared x in the full length; empty on failure.
inline Bytes agree(ECDH* own, const ECPOINT* peer) {
  Bytes x(ECDH_size(own));
  // The order matters: `shared_secret` is read only after the computation has succeeded, and `x`
  // is returned only if unmasking filled it.
  return ECDH_compute_key(peer, own) && own->shared_secret->unmask_into(x) ? x : Bytes{};
}

}  // namespace tarnwell
