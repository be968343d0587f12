// The three forms in which points travel. n is the length of p in bytes.
//
//     text        "04", x and y; "02" or "03", and x; "00" for infinity. Hexadecimal, BIG-endian.
//     octets      the same as bytes (SEC 1, 2.3.3), with n for each coordinate. BIG-endian.
//     CryptoPro   x then y, n bytes each (RFC 4491, 2.3.2). LITTLE-endian. Infinity is its affine
//     coordinates.
//
// A reader fills the point in `*cursor` and binds it to `curve`, or makes a new one and stores it there; the
// cursor may be null. It returns the point. A failure changes nothing. Bytes after the point are ignored, and
// no reader checks that the point lies on the curve.
#pragma once

#include "frame/base/buffer.h"
#include "gost/curve/point.h"

namespace tarnwell {

enum class PointForm : int { uncompressed = 0, compressed = 1 };

/// After "04", x takes the first half of the digits, the shorter one when their number is odd.
ECPOINT* ECPOINT_hex2point(ECPOINT** cursor, const char* text, ECURVE* curve);

ECPOINT* ECPOINT_bin2point(ECPOINT** cursor, const uint8_t* bytes, int length, ECURVE* curve);
ECPOINT* CP_ECPOINT_bin2point(ECPOINT** cursor, const uint8_t* bytes, int length, ECURVE* curve);

/// These make a projective point affine in place.
BUFFER* ECPOINT_point2bin(ECPOINT* point, PointForm form);
BUFFER* CP_ECPOINT_point2bin(ECPOINT* point);

/// These leave the point alone, as a curve's generator and any point shared between threads need.
BUFFER* ECPOINT_point2bin(const ECPOINT* point, PointForm form);
BUFFER* CP_ECPOINT_point2bin(const ECPOINT* point);

/// Writes the number BIG-endian in exactly `size` bytes and returns `size`; 0, with nothing written, when it
/// does not fit or is negative.
int ECGOST_bn2bin(const BIGNUM* number, uint8_t* out, int size);

}  // namespace tarnwell
