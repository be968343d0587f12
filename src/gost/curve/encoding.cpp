/*
 * Converts curve points between objects and three wire forms: hexadecimal text, prefixed octets
 * and the bare CryptoPro pair. Each reader checks the framing, parses the coordinates into numbers
 * and hands them to one common last step, which builds a fresh point and touches the caller's
 * point after nothing more can be refused. The writers start from affine coordinates and share one
 * BIG-endian routine, whose halves the CryptoPro writer then reverses. The overloads for mutable
 * points normalise the point first and then call the const ones.
 */
#include "gost/curve/encoding.h"

#include <string>
#include <utility>

#include "frame/base/memory.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"
#include "gost/curve/curve.h"

namespace tarnwell {
namespace {

enum class Prefix : uint8_t { infinity = 0, even_y = 2, odd_y = 3, uncompressed = 4 };

constexpr Failure fail_reading{Lib::ecgost, EcgostFunction::ECPOINT_bin2point};
constexpr Failure fail_writing{Lib::ecgost, EcgostFunction::ECPOINT_point2bin};

/// How many coordinates follow the prefix; nothing for an unknown one.
std::optional<int> coordinates_after(Prefix prefix) {
  // Any byte can be cast to Prefix, as its underlying type is fixed. A value such as 5 matches no
  // case and reaches the nullopt below.
  switch (prefix) {
    case Prefix::infinity: return 0;
    case Prefix::even_y:
    case Prefix::odd_y: return 1;
    case Prefix::uncompressed: return 2;
  }
  return std::nullopt;
}

/// The end of every reader. A coordinate that the prefix does not call for is ignored.
ECPOINT* deliver(ECPOINT** cursor, ECURVE& curve, Prefix prefix, Owned<BIGNUM> x, Owned<BIGNUM> y) {
  // The work is done on a new point, so that an early return leaves `*cursor` as it was.
  Owned<ECPOINT> point{ECPOINT_new(&curve)};
  if (prefix == Prefix::infinity) {
    ECPOINT_set_infinity(point.get());
  } else if (prefix == Prefix::uncompressed) {
    if (!x || !y) return nullptr;
    point->assign_affine(std::move(x), std::move(y));
  } else {
    if (!x) return nullptr;
    // A compressed point brings x alone; ECPOINT_derive then finds y, with the prefix choosing the
    // odd or the even root.
    point->assign(point->type(), {.X = std::move(x)});
    if (!ECPOINT_derive(point.get(), &curve, prefix == Prefix::odd_y)) return nullptr;
  }

  if (cursor == nullptr) return point.release();
  // The returned pointer and `*cursor` are now the same object, to be freed once.
  if (*cursor == nullptr) return *cursor = point.release();
  // An existing point keeps its own type: the new one is converted to it before its value is
  // copied over.
  point->convert((*cursor)->type());
  (*cursor)->rebind(curve);
  (*cursor)->assign(*point);
  return *cursor;
}

/// The first `count` affine coordinates, BIG-endian, after `offset` zero bytes; null when one does not fit.
Owned<BUFFER> write_coordinates(const Coordinates& affine, int count, int size, int offset) {
  Owned<BUFFER> out = make_buffer(offset + count * size);
  if (!ECGOST_bn2bin(affine.X.get(), out->data + offset, size)) return nullptr;
  // With size 32 and offset 1, a count of 2 fills 65 bytes and a count of 1 fills 33, leaving Y
  // unread.
  if (count == 2 && !ECGOST_bn2bin(affine.Y.get(), out->data + offset + size, size)) return nullptr;
  return out;
}

}  // namespace

ECPOINT* ECPOINT_hex2point(ECPOINT** cursor, const char* text, ECURVE* curve) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECPOINT_hex2point};
  if (text == nullptr || curve == nullptr || text[0] != '0') return fail(Lib::ecgost);

  // For the text "0", text[1] is the terminator, and 0 - 48 becomes 208 as a byte. That is no
  // known prefix, so the function returns before `text + 2` could pass the end.
  const auto prefix = static_cast<Prefix>(text[1] - '0');
  const std::optional<int> count = coordinates_after(prefix);
  if (!count) return fail(Lib::ecgost);
  const std::string digits{text + 2};
  if (count == 0 && !digits.empty()) return fail(Lib::ecgost);

  // Five digits after "04" give x two and y three. After "02" or "03", x takes them all.
  const size_t x_length = count == 2 ? digits.size() / 2 : digits.size();
  ECPOINT* point = deliver(cursor, *curve, prefix, number_from_hex(digits.substr(0, x_length).c_str()),
                           number_from_hex(digits.c_str() + x_length));
  if (point == nullptr) return fail(Lib::ecgost);
  return point;
}

ECPOINT* ECPOINT_bin2point(ECPOINT** cursor, const uint8_t* bytes, int length, ECURVE* curve) {
  if (bytes == nullptr || length < 1 || curve == nullptr) return fail_reading(Lib::ecgost);

  const Prefix prefix{bytes[0]};
  const std::optional<int> count = coordinates_after(prefix);
  if (!count) return fail_reading(Reason::internal_error, Lib::ecgost);
  const int size = curve->field_size();
  // With 32-byte coordinates, "uncompressed" needs a length of at least 65, a compressed point 33
  // and infinity 1.
  if (length - 1 < *count * size) return fail_reading(Lib::ecgost);

  const auto coordinate = [&](int index) {
    // A field size of 0 passes the length test above; the null coordinates then make `deliver`
    // refuse all but infinity.
    return index < *count && size > 0 ? number_from_be(bytes_at(bytes + 1 + index * size, size)) : nullptr;
  };
  ECPOINT* point = deliver(cursor, *curve, prefix, coordinate(0), coordinate(1));
  if (point == nullptr) return fail_reading(Lib::ecgost);
  return point;
}

ECPOINT* CP_ECPOINT_bin2point(ECPOINT** cursor, const uint8_t* bytes, int length, ECURVE* curve) {
  if (bytes == nullptr || curve == nullptr || !curve->has_values()) return fail_reading(Lib::ecgost);

  const int size = curve->field_size();
  if (length < 2 * size) return fail_reading(Lib::ecgost);
  // This form has no prefix byte, so the uncompressed one is passed to make `deliver` take both
  // coordinates.
  return deliver(cursor, *curve, Prefix::uncompressed, number_from_le(bytes_at(bytes, size)),
                 number_from_le(bytes_at(bytes + size, size)));
}

BUFFER* ECPOINT_point2bin(const ECPOINT* point, PointForm form) {
  const std::optional<Coordinates> affine = point == nullptr ? std::nullopt : point->affine();
  if (!affine) return fail_writing(Lib::ecgost);
  if (ECPOINT_is_infinity(point)) return make_buffer(sizeof(Prefix::infinity)).release();

  Prefix prefix = Prefix::uncompressed;
  // p is odd, so y and p - y differ in parity, and one bit is enough to tell the reader which of
  // them was meant.
  if (form != PointForm::uncompressed) prefix = ::BN_is_odd(affine->Y.get()) ? Prefix::odd_y : Prefix::even_y;
  Owned<BUFFER> out =
      write_coordinates(*affine, *coordinates_after(prefix), point->curve()->field_size(), sizeof prefix);
  if (!out) return fail_writing(Lib::ecgost);
  out->data[0] = number_of(prefix);
  return out.release();
}

BUFFER* CP_ECPOINT_point2bin(const ECPOINT* point) {
  const std::optional<Coordinates> affine = point == nullptr ? std::nullopt : point->affine();
  if (!affine) return fail_writing(Lib::ecgost);

  const int size = point->curve()->field_size();
  Owned<BUFFER> out = write_coordinates(*affine, 2, size, 0);
  if (!out) return fail_writing(Lib::ecgost);
  // Each half is reversed by itself; reversing the whole buffer at once would also swap x and y.
  TARNLIB_invert(out->data, size);
  TARNLIB_invert(out->data + size, size);
  return out.release();
}

BUFFER* ECPOINT_point2bin(ECPOINT* point, PointForm form) {
  if (!ECPOINT_to_affine(point)) return fail_writing(Lib::ecgost);
  // The const reference selects the other overload. Without it this function would call itself
  // without end.
  return ECPOINT_point2bin(&std::as_const(*point), form);
}

BUFFER* CP_ECPOINT_point2bin(ECPOINT* point) {
  if (!ECPOINT_to_affine(point)) return fail_writing(Lib::ecgost);
  return CP_ECPOINT_point2bin(&std::as_const(*point));
}

int ECGOST_bn2bin(const BIGNUM* number, uint8_t* out, int size) {
  // libcrypto would write a negative number's magnitude.
  if (number == nullptr || out == nullptr || ::BN_is_negative(number)) return 0;
  // BN_bn2binpad pads with leading zeros, so 0x1234 in four bytes is 00 00 12 34, and returns -1
  // when the number is too long.
  return ::BN_bn2binpad(number, out, size) < 0 ? 0 : size;
}

}  // namespace tarnwell
