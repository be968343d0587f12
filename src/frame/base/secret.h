// Homes for secrets, which wipe themselves, and their comparison.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "frame/base/bytes.h"

namespace tarnwell {

/// Zeroes memory in a way that the optimiser cannot drop.
inline void wipe(void* memory, size_t size) noexcept {
  if (size == 0) return;
  std::memset(memory, 0, size);
  asm volatile("" : : "r"(memory) : "memory");
}

template <class T>
void wipe(T& object) noexcept {
  static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
  wipe(&object, sizeof object);
}

/// A plain record or array that is wiped when it goes out of scope.
template <class T>
struct Secret : T {
  Secret() = default;
  Secret(const T& value) : T{value} {}
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(static_cast<T&>(*this)); }
};

template <size_t Size>
using SecretArray = Secret<std::array<uint8_t, Size>>;

/// Wipes what it gives back, and so also the old copy when a container grows.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() = default;
  template <class Other>
  WipingAllocator(const WipingAllocator<Other>&) noexcept {}

  T* allocate(size_t count) { return std::allocator<T>{}.allocate(count); }
  void deallocate(T* memory, size_t count) noexcept {
    wipe(memory, count * sizeof(T));
    std::allocator<T>{}.deallocate(memory, count);
  }
  bool operator==(const WipingAllocator&) const = default;
};

using SecretBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

/// Takes a time that depends on the lengths alone.
inline bool equal_in_constant_time(ByteView a, ByteView b) noexcept {
  if (a.size() != b.size()) return false;
  uint32_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= a[i] ^ b[i];
    asm("" : "+r"(difference));  // Hides the value, or the compiler could leave the loop early.
  }
  return difference == 0;
}

/// Marks the place from which a value that was computed from secrets may steer branches and addresses. It
/// does nothing; the constant-time tests define it anew, to tell Valgrind.
void declassify(ByteView value) noexcept;

inline bool declassified(bool verdict) noexcept {
  declassify(bytes_at(&verdict, sizeof verdict));
  return verdict;
}

}  // namespace tarnwell
