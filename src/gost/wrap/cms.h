// The key wraps of RFC 3217, the same construction over GOST 28147-89, and plain encryption of a key.
//
// `*capacity` is the size of `out` on entry and the length written on success. When `out` is null or too
// small a call fails and leaves the length needed there; any other failure leaves 0. `out` is written only on
// success, and may be the input.
#pragma once

#include <cstdint>

#include "gost/evp/cipher.h"

namespace tarnwell {

/// RFC 3217, section 3: 24 bytes into 40, under a KEK of 24. Wrapping sets odd parity in the caller's `cek`.
int CMS_3des_wrap(const uint8_t* kek, uint8_t* cek, int length, uint8_t* out, int* capacity);
int CMS_3des_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity);

/// RFC 3217, section 4: 1 to 255 bytes, under a KEK of 16 with 128 effective bits.
int CMS_rc2_wrap(const uint8_t* kek, const uint8_t* cek, int length, uint8_t* out, int* capacity);
int CMS_rc2_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity);

/// 32 bytes into 48, with a GOST cipher. The check value is the first 8 bytes of `GOSTH_digest`, which are
/// the MOST significant. The first draws the 8-byte IV that the second is given. To these two a null `out` is
/// a null argument, which leaves `*capacity` alone.
int CMS_gost_wrap(const uint8_t* kek, const uint8_t* cek, int length, uint8_t* out, int* capacity,
                  const EVP_CIPHER* cipher);
int _CMS_gost_wrap(const uint8_t* kek, const uint8_t* iv, const uint8_t* cek, int length, uint8_t* out,
                   int* capacity, const EVP_CIPHER* cipher);
int CMS_gost_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity,
                    const EVP_CIPHER* cipher);

/// Whole blocks of the cipher, with a zero IV and NO check value. Wrapping reports no length for a null
/// `out`.
int CMS_dummy_wrap(const uint8_t* kek, const uint8_t* in, int length, uint8_t* out, int* capacity,
                   const EVP_CIPHER* cipher);
int CMS_dummy_unwrap(const uint8_t* kek, const uint8_t* in, int length, uint8_t* out, int* capacity,
                     const EVP_CIPHER* cipher);

}  // namespace tarnwell
