// libcrypto's big numbers, made so that lack of memory is `std::bad_alloc`.
#pragma once

#include <cstdint>
#include <span>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// For a libcrypto call that can fail only for lack of memory: turns its 0 into `std::bad_alloc`.
inline void completed(int result) {
  if (result == 0) throw std::bad_alloc{};
}

/// Zero.
inline Owned<BIGNUM> new_number() { return Owned<BIGNUM>{allocated(::BN_new())}; }

inline Owned<BIGNUM> new_number(BN_ULONG value) {
  Owned<BIGNUM> number = new_number();
  completed(::BN_set_word(number.get(), value));
  return number;
}

/// An absent number stays absent.
inline Owned<BIGNUM> copy_of(const BIGNUM* number) {
  return Owned<BIGNUM>{number == nullptr ? nullptr : allocated(::BN_dup(number))};
}

inline Owned<BIGNUM> number_from_be(std::span<const uint8_t> bytes) {
  return Owned<BIGNUM>{allocated(::BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr))};
}

inline Owned<BIGNUM> number_from_le(std::span<const uint8_t> bytes) {
  return Owned<BIGNUM>{allocated(::BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr))};
}

/// Reads the hexadecimal digits that `text` begins with; null when there is none.
inline Owned<BIGNUM> number_from_hex(const char* text) {
  BIGNUM* number = nullptr;
  ::BN_hex2bn(&number, text);
  return Owned<BIGNUM>{number};
}

inline bool is_positive(const BIGNUM* number) { return !::BN_is_zero(number) && !::BN_is_negative(number); }

/// The scratch space that libcrypto's arithmetic asks for.
inline Owned<BN_CTX> new_number_context() { return Owned<BN_CTX>{allocated(::BN_CTX_new())}; }

}  // namespace tarnwell
