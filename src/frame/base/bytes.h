// Bytes as they travel below the procedural interface, and integers in a stated byte order.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace tarnwell {

using ByteView = std::span<const uint8_t>;
using MutableByteView = std::span<uint8_t>;
using Bytes = std::vector<uint8_t>;

/// The `length` bytes at `data`; `length` must not be negative.
inline ByteView bytes_at(const void* data, std::integral auto length) {
  return {static_cast<const uint8_t*>(data), static_cast<size_t>(length)};
}

inline MutableByteView mutable_bytes_at(void* data, std::integral auto length) {
  return {static_cast<uint8_t*>(data), static_cast<size_t>(length)};
}

inline ByteView bytes_of(std::string_view text) { return bytes_at(text.data(), text.size()); }

inline std::string_view text_of(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// The interface's usual rule for lengths: a negative one means "up to the first zero byte".
inline ByteView bytes_or_text_at(const void* data, int length) {
  return length < 0 ? bytes_of(static_cast<const char*>(data)) : bytes_at(data, length);
}

static_assert(std::endian::native == std::endian::little, "Tarnwell runs on x86");

template <class Word>
concept MachineWord = std::same_as<Word, uint32_t> || std::same_as<Word, uint64_t>;

constexpr uint32_t byte_swap(uint32_t word) { return __builtin_bswap32(word); }
constexpr uint64_t byte_swap(uint64_t word) { return __builtin_bswap64(word); }

template <MachineWord Word>
Word load_le(const uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

template <MachineWord Word>
Word load_be(const uint8_t* bytes) {
  return byte_swap(load_le<Word>(bytes));
}

template <MachineWord Word>
void store_le(uint8_t* bytes, Word word) {
  std::memcpy(bytes, &word, sizeof word);
}

template <MachineWord Word>
void store_be(uint8_t* bytes, Word word) {
  store_le(bytes, byte_swap(word));
}

/// out = a XOR b, over `size` bytes; `out` may be either input.
inline void xor_bytes(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t size) {
  // Both halves are read before either is written, which lets the compiler use one vector register.
  for (; size >= 16; a += 16, b += 16, out += 16, size -= 16) {
    const uint64_t halves[] = {load_le<uint64_t>(a) ^ load_le<uint64_t>(b),
                               load_le<uint64_t>(a + 8) ^ load_le<uint64_t>(b + 8)};
    std::memcpy(out, halves, sizeof halves);
  }
  size_t i = 0;
  if (size >= 8) {
    store_le(out, load_le<uint64_t>(a) ^ load_le<uint64_t>(b));
    i = 8;
  }
  for (; i < size; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace tarnwell
