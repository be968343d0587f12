// Numbers of a fixed count of machine words, and choices between them made without a branch.
#pragma once

#ifdef __clang__
#include <immintrin.h>
#else
#include <x86gprintrin.h>  // All that is needed of <immintrin.h>, and far quicker to compile.
#endif

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

/// Stands before a loop over limbs: carries stay in the processor's flag only in straight-line code.
#define TARNWELL_UNROLLED _Pragma("GCC unroll 32")

namespace tarnwell::engine {

#ifdef __x86_64__
using Limb = unsigned long long;
__extension__ using DoubleLimb = unsigned __int128;
__extension__ using SignedDoubleLimb = __int128;
#else
using Limb = uint32_t;
using DoubleLimb = uint64_t;
using SignedDoubleLimb = int64_t;
#endif

inline constexpr size_t limb_bits = sizeof(Limb) * CHAR_BIT;

/// Least significant limb first.
template <size_t N>
using Limbs = std::array<Limb, N>;

inline constexpr size_t limbs_256 = 256 / limb_bits;
inline constexpr size_t limbs_512 = 512 / limb_bits;

/// From big-endian hexadecimal digits in lower case.
template <size_t N>
constexpr Limbs<N> limbs_from_hex(std::string_view hex) {
  Limbs<N> number{};
  for (size_t bit = 0; !hex.empty(); bit += 4, hex.remove_suffix(1)) {
    const Limb digit = hex.back() <= '9' ? hex.back() - '0' : hex.back() - 'a' + 10;
    number[bit / limb_bits] |= digit << bit % limb_bits;
  }
  return number;
}

/// `count` bits, fewer than a limb has, from bit `first` upward; those above the number's top are zero.
template <size_t N>
constexpr Limb bits_at(const Limbs<N>& number, size_t first, size_t count) {
  const size_t index = first / limb_bits;
  const size_t shift = first % limb_bits;
  Limb bits = index < N ? number[index] >> shift : 0;
  if (shift + count > limb_bits && index + 1 < N) bits |= number[index + 1] << (limb_bits - shift);
  return bits & ((Limb{1} << count) - 1);
}

/// A truth value that may be secret: all ones or all zeros.
using Mask = Limb;

/// `bit` is 0 or 1.
inline Mask mask_of(Limb bit) {
  Mask mask = 0 - bit;
  asm("" : "+r"(mask));  // Hides that there are only two values, or the compiler could branch on them.
  return mask;
}

inline Mask zero_mask(Limb limb) { return mask_of((~limb & (limb - 1)) >> (limb_bits - 1)); }

template <size_t N>
inline Mask zero_mask(const Limbs<N>& number) {
  Limb any = 0;
  for (const Limb limb : number) any |= limb;
  return zero_mask(any);
}

/// Overwrites `target` where the mask is set. `T` is a record of nothing but limbs.
template <class T>
inline void assign_if(Mask mask, T& target, const T& source) {
  static_assert(std::has_unique_object_representations_v<T>);
  auto* to = reinterpret_cast<Limb*>(&target);
  const auto* from = reinterpret_cast<const Limb*>(&source);
  TARNWELL_UNROLLED
  for (size_t i = 0; i < sizeof(T) / sizeof(Limb); ++i) to[i] ^= (to[i] ^ from[i]) & mask;
}

/// A faster `assign_if` for a target of zeros.
template <class T>
inline void merge_if(Mask mask, T& __restrict target, const T& __restrict source) {
  static_assert(std::has_unique_object_representations_v<T>);
  auto* to = reinterpret_cast<Limb*>(&target);
  const auto* from = reinterpret_cast<const Limb*>(&source);
  TARNWELL_UNROLLED
  for (size_t i = 0; i < sizeof(T) / sizeof(Limb); ++i) to[i] |= from[i] & mask;
}

/// 0 or 1.
using Carry = unsigned char;

[[gnu::always_inline]] constexpr Limb add_with_carry(Limb a, Limb b, Carry& carry) {
  Limb sum;
  if (std::is_constant_evaluated()) {
    sum = a + b + carry;
    carry = (DoubleLimb{a} + b + carry) >> limb_bits;
    return sum;
  }
#ifdef __x86_64__
  carry = _addcarry_u64(carry, a, b, &sum);
#else
  carry = _addcarry_u32(carry, a, b, &sum);
#endif
  return sum;
}

[[gnu::always_inline]] constexpr Limb subtract_with_borrow(Limb a, Limb b, Carry& borrow) {
  Limb difference;
  if (std::is_constant_evaluated()) {
    difference = a - b - borrow;
    borrow = DoubleLimb{b} + borrow > a;
    return difference;
  }
#ifdef __x86_64__
  borrow = _subborrow_u64(borrow, a, b, &difference);
#else
  borrow = _subborrow_u32(borrow, a, b, &difference);
#endif
  return difference;
}

/// sum := a + b, which may be the same object; returns the carry.
template <size_t N>
[[gnu::always_inline]] constexpr Carry add(Limbs<N>& sum, const Limbs<N>& a, const Limbs<N>& b) {
  Carry carry = 0;
  TARNWELL_UNROLLED
  for (size_t i = 0; i < N; ++i) sum[i] = add_with_carry(a[i], b[i], carry);
  return carry;
}

/// difference := a - b, which may be the same object; returns the borrow.
template <size_t N>
[[gnu::always_inline]] constexpr Carry subtract(Limbs<N>& difference, const Limbs<N>& a, const Limbs<N>& b) {
  Carry borrow = 0;
  TARNWELL_UNROLLED
  for (size_t i = 0; i < N; ++i) difference[i] = subtract_with_borrow(a[i], b[i], borrow);
  return borrow;
}

template <size_t N>
inline Mask below_mask(const Limbs<N>& a, const Limbs<N>& b) {
  Limbs<N> difference;
  return mask_of(subtract(difference, a, b));
}

}  // namespace tarnwell::engine
