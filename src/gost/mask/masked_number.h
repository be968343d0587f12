// A private number at rest: fixed-width bytes XOR-ed with a random mask, and the CRC-32 of the clear bytes.
//
// It never changes once made, so threads may unmask it at the same time, and none takes a lock. A damaged
// number fails to unmask, with an entry of Lib::pse and `LastError::internal`.
#pragma once

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// It can be copied, still masked, and wipes itself.
struct MaskedNumber {
  explicit MaskedNumber(ByteView big_endian);
  explicit MaskedNumber(const BIGNUM& value);
  ~MaskedNumber() { wipe(crc); }

  /// Writes the clear value big-endian, with leading zeros, into all of `big_endian`, in a time that does
  /// not depend on the value. False, leaving zeros, when the number is damaged, or (without an entry) when
  /// it is negative or does not fit.
  bool unmask_into(MutableByteView big_endian) const;

  /// Needs no unmasking, and so does not notice damage.
  bool is_zero() const { return declassified(equal_in_constant_time(digits, mask)); }

  SecretBytes digits;  ///< Big-endian, XOR `mask`; padded to a multiple of 32 bytes to hide the length.
  SecretBytes mask;
  uint32_t crc = 0;
  bool negative = false;  ///< A decoded key may be; the range check must still see it.
};

void BN_free_masked(MaskedNumber* number);
TARNWELL_OWNED(MaskedNumber, BN_free_masked);

/// A masked copy; the caller clears `value`. Null gives null and an entry.
MaskedNumber* BN_mask(const BIGNUM* value);

/// A clear copy, which the caller frees with `::BN_clear_free` as soon as the operation ends.
BIGNUM* BN_unmask(const MaskedNumber* number);

/// Null for null.
MaskedNumber* BN_dup_masked(const MaskedNumber* number);

/// Write the magnitude big-endian, with leading zeros, in exactly `size` bytes, and return its own length in
/// bytes. 0, with nothing written, when it does not fit or fails to unmask.
int BN_bn2bin_n(const BIGNUM* value, uint8_t* out, int size);
int BN_bn2bin_n(const MaskedNumber* number, uint8_t* out, int size);

/// Sets `value` to `size` bytes from `RAND_bytes`, read big-endian.
int BN_rand_bytes(BIGNUM* value, int size);

}  // namespace tarnwell
