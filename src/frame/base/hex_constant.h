// Byte constants, written in hexadecimal as the standards print them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwell {

/// The value of a lower-case digit. Anything else does not compile where a constant is needed.
constexpr uint8_t hex_digit_value(char digit) {
  constexpr std::array<uint8_t, 16> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return values.at(std::string_view{"0123456789abcdef"}.find(digit));
}

constexpr uint8_t hex_byte(const char* two_digits) {
  return hex_digit_value(two_digits[0]) << 4 | hex_digit_value(two_digits[1]);
}

/// `hex_constant("01ff")` is the array {0x01, 0xFF}.
template <size_t Size>
constexpr std::array<uint8_t, Size / 2> hex_constant(const char (&digits)[Size]) {
  static_assert(Size % 2 == 1, "two digits a byte");
  std::array<uint8_t, Size / 2> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = hex_byte(&digits[2 * i]);
  return bytes;
}

}  // namespace tarnwell
