/*
 * Draws a secret number by filling a buffer from the random source, masking it to the bound's bit
 * length and trying again until it lies in range. The number form converts its bound to bytes and
 * uses the byte form.
 */
#include "gost/signature/draw.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "frame/base/secret.h"
#include "frame/error/codes/bn.h"
#include "frame/error/failure.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// At least one attempt in four succeeds, so only a stuck generator uses these up.
constexpr int max_attempts = 512;

bool is_in_range(ByteView value, ByteView bound) {
  unsigned bits = 0;
  unsigned borrow = 0;
  for (size_t i = value.size(); i-- > 0;) {
    bits |= value[i];
    // Subtracts from the last byte up; a borrow left at the end means that the value is below the
    // bound.
    borrow = (value[i] - bound[i] - borrow) >> CHAR_BIT & 1;
  }
  return (borrow & (bits + UINT8_MAX) >> CHAR_BIT) != 0;
}

}  // namespace

bool draw_below(MutableByteView value, ByteView bound, RandomSource source) {
  const Failure fail{Lib::bn, BnFunction::BN_rand_bytes};
  const size_t top = std::ranges::find_if(bound, std::identity{}) - bound.begin();
  if (top == bound.size() || (top + 1 == bound.size() && bound[top] == 1)) {
    return fail(Reason::invalid_parameter);
  }

  const int length = std::ssize(value);
  for (int attempt = 0; attempt < max_attempts && source(value.data(), length) == length; ++attempt) {
    std::ranges::fill(value.first(top), 0);
    // A top byte of 0x05 has 3 bits, so the mask is 0x07 and draws of 6 or 7 are rejected later.
    value[top] &= (1U << std::bit_width(bound[top])) - 1;
    if (declassified(is_in_range(value, bound))) return true;
  }
  return fail(Lib::rand);
}

Owned<BIGNUM> draw_below(const BIGNUM* bound, RandomSource source) {
  // A negative bound becomes an empty one, which the byte form refuses just like zero.
  Bytes bound_bytes(::BN_is_negative(bound) ? 0 : BN_num_bytes(bound));
  if (!bound_bytes.empty()) ::BN_bn2bin(bound, bound_bytes.data());

  SecretBytes value(bound_bytes.size());
  return draw_below(value, bound_bytes, source) ? number_from_be(value) : nullptr;
}

}  // namespace tarnwell
