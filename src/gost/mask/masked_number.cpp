/*
 * Stores a private number as masked digits of padded width, with a CRC of the clear digits, and
 * turns it back into bytes or a `BIGNUM`. Both constructors end in the same sequence of padding,
 * CRC and mask, and the sign is kept apart. The ways back share `unmask_magnitude`, which unmasks
 * and checks in one pass and leaves it to its callers to deal with the sign and to discard a bad
 * result.
 */
#include "gost/mask/masked_number.h"

#include <algorithm>

#include "frame/base/crc32.h"
#include "frame/error/codes/bn.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/random/rand_lib.h"
#include "gost/mask/generator.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr size_t width_unit = 32;

Failed fail_to_unmask() {
  const Failure fail{Lib::pse, PseFunction::unmask};
  return fail(Reason::internal_error).with(LastError::internal);
}

size_t width_for(size_t length) {
  // Rounds up to a multiple of 32, and to at least 32: lengths 0, 1 and 32 give 32, and 33 gives
  // 64.
  return std::max((length + width_unit - 1) / width_unit, size_t{1}) * width_unit;
}

SecretBytes magnitude_of(const BIGNUM& value) {
  SecretBytes bytes(width_for(BN_num_bytes(&value)));
  ::BN_bn2binpad(&value, bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

enum class Unmasked { whole, too_long, damaged };

/// The magnitude, right-aligned in `out`. The digits that `out` has no room for are checked one by one.
Unmasked unmask_magnitude(const MaskedNumber& number, MutableByteView out) {
  const size_t width = number.digits.size();
  if (number.mask.size() != width) return Unmasked::damaged;
  // A 64-byte number read into 32 bytes drops its first 32 digits, which must all be zero. A
  // 32-byte number read into 40 bytes fills the last 32 and leaves 8 leading zeros.
  const MutableByteView kept = out.last(std::min(out.size(), width));
  const size_t dropped = width - kept.size();

  SecretCrc32 crc;
  uint8_t excess = 0;
  // The loop ORs digits into `out`, so it must start from zeros. The loop runs over the full width
  // whatever the digits are, and the dropped ones still enter the CRC.
  std::ranges::fill(out, 0);
  for (size_t i = 0; i < width; ++i) {
    const uint8_t digit = number.digits[i] ^ number.mask[i];
    crc.add(digit);
    (i < dropped ? excess : kept[i - dropped]) |= digit;
  }

  // Damage is judged before length, since the excess of a damaged number means nothing.
  if (declassified(crc.value() != number.crc)) return Unmasked::damaged;
  return declassified(excess == 0) ? Unmasked::whole : Unmasked::too_long;
}

}  // namespace

MaskedNumber::MaskedNumber(ByteView big_endian) : digits(width_for(big_endian.size())), mask(digits.size()) {
  // Aligns the input to the right: 3 bytes land in digits 29 to 31 of 32. The CRC below is taken
  // before masking and covers the padding too.
  std::ranges::copy_backward(big_endian, digits.end());
  SecretCrc32 checksum;
  for (const uint8_t digit : digits) checksum.add(digit);
  crc = checksum.value();
  draw_mask(mask);
  xor_bytes(digits.data(), mask.data(), digits.data(), digits.size());
}

MaskedNumber::MaskedNumber(const BIGNUM& value) : MaskedNumber{magnitude_of(value)} {
  // The bytes carry only the magnitude, so the sign is set here.
  negative = ::BN_is_negative(&value);
}

bool MaskedNumber::unmask_into(MutableByteView big_endian) const {
  const Unmasked result = unmask_magnitude(*this, big_endian);
  if (result == Unmasked::whole && !negative) return true;
  // By the time the result is known the digits are already in the caller's buffer, so each refusal
  // has to wipe them. A negative number is refused because the bytes have no place for a sign.
  wipe(big_endian.data(), big_endian.size());
  if (result == Unmasked::damaged) fail_to_unmask();
  return false;
}

void BN_free_masked(MaskedNumber* number) { delete number; }

MaskedNumber* BN_mask(const BIGNUM* value) {
  const Failure fail{Lib::pse, PseFunction::mask};
  if (value == nullptr) return fail(Reason::internal_error).with(LastError::internal);
  return new MaskedNumber{*value};
}

BIGNUM* BN_unmask(const MaskedNumber* number) {
  if (number == nullptr) return fail_to_unmask();
  SecretBytes clear(number->digits.size());
  // The buffer is as wide as the number, so nothing is dropped and only damage can fail here.
  if (unmask_magnitude(*number, clear) != Unmasked::whole) return fail_to_unmask();

  // The CRC does not cover the sign, which is put back from its own field. The constant-time flag
  // makes libcrypto choose its constant-time routines where it has them.
  BIGNUM* value = number_from_be(clear).release();
  ::BN_set_negative(value, number->negative);
  ::BN_set_flags(value, BN_FLG_CONSTTIME);
  return value;
}

MaskedNumber* BN_dup_masked(const MaskedNumber* number) {
  return number == nullptr ? nullptr : new MaskedNumber{*number};
}

int BN_bn2bin_n(const BIGNUM* value, uint8_t* out, int size) {
  if (value == nullptr) return fail_to_unmask();
  const int length = BN_num_bytes(value);
  // The value 0x0102 with a size of 4 is written as 00 00 01 02 and returns 2. Zero has length 0,
  // so it returns 0 after `out` is filled with zeros.
  if (out == nullptr || size < length) return 0;
  ::BN_bn2binpad(value, out, size);
  return length;
}

int BN_bn2bin_n(const MaskedNumber* number, uint8_t* out, int size) {
  const Owned<BIGNUM> value{BN_unmask(number)};
  return value ? BN_bn2bin_n(value.get(), out, size) : 0;
}

int BN_rand_bytes(BIGNUM* value, int size) {
  const Failure fail{Lib::bn, BnFunction::BN_rand_bytes};
  if (value == nullptr || size < 0) return fail(Reason::invalid_parameter);
  // The bytes are drawn into a buffer first, so `value` is unchanged if the generator fails. No
  // top bit is forced, so the number may be shorter than `size` bytes.
  SecretBytes bytes(size);
  if (RAND_bytes(bytes.data(), size) != size) return fail(Lib::rand);
  allocated(::BN_bin2bn(bytes.data(), size, value));
  return 1;
}

}  // namespace tarnwell
