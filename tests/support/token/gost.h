// The token's arithmetic, on values as they cross the PKCS #11 interface.
//
// Byte order: digests, private values and UKMs are LITTLE-endian; a point is X then Y, each little-endian; a
// signature is s then r, each BIG-endian.
#pragma once

#include "frame/object/nid.h"
#include "gost/curve/curve_data.h"
#include "gost/curve/engine/engine.h"

namespace tarnwell::stand_in {

inline constexpr size_t secret_key_size = 32;

enum class Hash { gost3411_94, streebog256, streebog512 };

Bytes digest_of(Hash hash, ByteView message);

void fill_with_random(MutableByteView bytes);

/// The parameter set that the DER of an object identifier names, or `Nid::undef`.
Nid parameter_set_of(ByteView der);

class Curve {
 public:
  /// From the value of `CKA_GOSTR3410_PARAMS`. Refuses a curve that the token does not have.
  explicit Curve(ByteView parameters);

  /// Of a private value, a coordinate and a digest, in bytes.
  size_t size() const { return size_; }

  bool is_private_value(ByteView d) const;
  bool is_public_value(ByteView point) const;

  Bytes draw_private_value() const;

  // The arguments of these must have passed the tests above.

  Bytes public_value(ByteView d) const;
  Bytes sign(ByteView d, ByteView digest) const;
  /// VKO (RFC 4357, 5.2; RFC 7836, 4.3.1).
  Bytes agree(ByteView d, ByteView peer, ByteView ukm, Hash hash) const;

 private:
  explicit Curve(const ECURVE_DEF& definition);

  FixedPoint point_of(ByteView value) const;
  Bytes value_of(const FixedPoint& point) const;

  size_t size_;
  FixedNumber cofactor_;
  const CurveEngine* engine_;
};

/// A GostR3410-KeyTransport (RFC 4490, 4.2). The views point into its DER.
struct KeyTransport {
  /// Refuses anything else.
  explicit KeyTransport(ByteView der);

  /// The CryptoPro key unwrap (RFC 4357, 6.4). Refuses a wrong MAC.
  Bytes unwrap(ByteView kek) const;

  ByteView encrypted_key;
  ByteView mac;
  const uint8_t* sbox;
  ByteView ephemeral_point;
  ByteView ukm;
};

}  // namespace tarnwell::stand_in
