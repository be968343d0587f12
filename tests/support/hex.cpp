/*
 * Converts between bytes and hexadecimal text, strictly when reading, and reverses byte order into
 * a new buffer.
 */
#include "support/hex.h"

#include <charconv>
#include <stdexcept>

namespace tarnwell {

Bytes from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument{"odd number of hexadecimal digits"};
  Bytes bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* pair = &hex[2 * i];
    // Parsing stops at the first non-digit, so the end pointer shows whether both characters
    // counted: "4g" stops after one and throws.
    if (std::from_chars(pair, pair + 2, bytes[i], 16).ptr != pair + 2) {
      throw std::invalid_argument{"not hexadecimal: " + std::string{hex}};
    }
  }
  return bytes;
}

std::string to_hex(ByteView bytes) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string hex;
  for (const uint8_t byte : bytes) hex += {digits[byte >> 4], digits[byte & 0xF]};
  return hex;
}

Bytes reversed(ByteView bytes) { return {bytes.rbegin(), bytes.rend()}; }

}  // namespace tarnwell
