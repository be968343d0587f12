// Fixed-width arithmetic on the built-in GOST curves, in constant time wherever a secret passes.
#pragma once

#include <array>
#include <cstdint>

#include "frame/base/secret.h"

namespace tarnwell {

/// A number below 2^512, LEAST significant byte first. A 256-bit curve reads only the first 32 bytes of its
/// arguments (`contains` and `reduce` read all) and gives results whose other bytes are zero.
using FixedNumber = std::array<uint8_t, 64>;
using SecretNumber = Secret<FixedNumber>;

/// An affine point. (0, 0), which lies on none of these curves, stands for the point at infinity.
struct FixedPoint {
  FixedNumber x{};
  FixedNumber y{};

  /// Takes the same time for every point.
  bool is_infinity() const {
    return equal_in_constant_time(bytes_at(this, sizeof *this), std::array<uint8_t, sizeof *this>{});
  }
  bool operator==(const FixedPoint&) const = default;
};
using SecretPoint = Secret<FixedPoint>;

struct CurveValues {
  FixedNumber p{};
  FixedNumber a{};
  FixedNumber b{};
  FixedNumber q{};
  FixedPoint base;

  bool operator==(const CurveValues&) const = default;
};

/// The arithmetic of one curve, with base point G of prime order q. An engine lives for ever, and any number
/// of threads may use it at once. Nothing here fails.
///
/// The `_public` functions take a time that depends on their arguments. In the others no branch and no
/// address depends on a number, and the stack that they used is wiped; a point passed in is taken as public.
///
/// A multiplier k may be any number of the curve's width, 256 or 512 bits, and is not reduced modulo q. A
/// point passed in must be at infinity or pass `contains`; it may be of any order.
class CurveEngine {
 public:
  /// The engine of the CryptoPro, TC26 or GOST example curve with exactly these values; null for any other.
  static const CurveEngine* find(const CurveValues& values);

  /// Whether both coordinates are below p and satisfy the curve's equation; false for infinity.
  virtual bool contains(const FixedPoint& point) const = 0;

  /// k * G. The first call builds the curve's table.
  virtual SecretPoint multiply_base(const FixedNumber& k) const = 0;
  /// k * point.
  virtual SecretPoint multiply(const FixedNumber& k, const FixedPoint& point) const = 0;

  /// u1 * G + u2 * point.
  virtual FixedPoint combine_public(const FixedNumber& u1, const FixedNumber& u2,
                                    const FixedPoint& point) const = 0;
  /// Whether q * point is at infinity; much faster than the multiplication.
  virtual bool in_subgroup_public(const FixedPoint& point) const = 0;

  // Arithmetic modulo q. Operands must be below q, except that of `reduce`.

  virtual SecretNumber reduce(const FixedNumber& k) const = 0;
  virtual SecretNumber add_scalars(const FixedNumber& a, const FixedNumber& b) const = 0;
  virtual SecretNumber negate_scalar(const FixedNumber& k) const = 0;
  virtual SecretNumber multiply_scalars(const FixedNumber& a, const FixedNumber& b) const = 0;
  /// 0 gives 0. Fast enough to serve verification as well.
  virtual SecretNumber invert_scalar(const FixedNumber& k) const = 0;

 protected:
  ~CurveEngine() = default;
};

}  // namespace tarnwell
