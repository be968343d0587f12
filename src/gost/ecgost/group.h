// The group that a curve's base point P generates, as the signature and agreement equations see it.
//
// On a curve with an engine and the usual method, numbers keep a fixed width throughout, and no branch or
// address depends on a secret. Any other curve goes through libcrypto's numbers and the curve's method.
#pragma once

#include <optional>

#include "gost/curve/curve.h"
#include "gost/mask/masked_number.h"

namespace tarnwell {

/// A number below q, BIG-endian in exactly as many bytes as q has.
using Scalar = SecretBytes;

/// A finite point. Each coordinate is BIG-endian in exactly as many bytes as p has.
struct AffinePoint {
  SecretBytes x;
  SecretBytes y;
};

/// It takes the same time for every value; the answer is no secret.
bool is_zero(const Scalar& k);

class Group {
 public:
  /// The curve must have values, and outlive this object.
  explicit Group(const ECURVE& curve);

  /// A big-endian number of any length, or a public one that is not negative, modulo q.
  Scalar reduced(ByteView number) const;
  Scalar reduced(const BIGNUM* number) const;

  /// A private value or nonce modulo q. Nothing when it is absent, damaged, negative or a multiple of q.
  std::optional<Scalar> unmasked(const MaskedNumber* number) const;

  /// Uniform from 1 to q - 1; nothing when `RAND_bytes` fails.
  std::optional<Scalar> draw() const;

  Scalar sum(const Scalar& a, const Scalar& b) const;
  Scalar product(const Scalar& a, const Scalar& b) const;
  Scalar negative(const Scalar& k) const;

  /// Of a public number. Nothing when there is none.
  std::optional<Scalar> inverse(const Scalar& k) const;

  /// Whether the point is a finite one of the curve, with coordinates below p. Its order may be any.
  bool contains(const ECPOINT& point) const;

  // These give nothing for a result at infinity. A point passed in is public and must pass `contains`.

  /// k * P.
  std::optional<AffinePoint> base_multiple(const Scalar& k) const;
  /// k * point.
  std::optional<AffinePoint> multiple(const Scalar& k, const ECPOINT& point) const;
  /// u * P + v * point, in a time that depends on u and v.
  std::optional<AffinePoint> combination(const Scalar& u, const Scalar& v, const ECPOINT& point) const;

 private:
  Scalar scalar_of(const FixedNumber& number) const;
  Scalar scalar_of(const Owned<BIGNUM>& number) const;
  std::optional<AffinePoint> finite(const FixedPoint& point) const;
  std::optional<AffinePoint> finite(const ECPOINT& point) const;

  const ECURVE& curve_;
  const CurveEngine* engine_;
};

/// The point as a record on the curve, and no longer a secret.
Owned<ECPOINT> publish(const AffinePoint& point, ECURVE& curve);

/// The two halves of a key pair: d, and d * P. Null on failure, for a null d and on a curve without values.
Owned<MaskedNumber> draw_private_value(const ECURVE& curve);
Owned<ECPOINT> public_point_of(const MaskedNumber* d, ECURVE& curve);

}  // namespace tarnwell
