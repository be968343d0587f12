#include "frame/base/crc32.h"

#include <array>

#include "frame/base/bytes.h"

namespace tarnwell {
namespace {

constexpr uint32_t reflected_polynomial = 0xEDB88320;
constexpr uint32_t all_ones = 0xFFFFFFFF;

constexpr uint32_t shift_out_byte(uint32_t crc) {
  for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (-(crc & 1) & reflected_polynomial);
  return crc;
}

// Slicing by 8: tables[k][b] is the effect on the register of byte b followed by k zero bytes. Every
// keyed operation checks its key, so this is on the hot path of short messages.
constexpr auto tables = [] {
  std::array<std::array<uint32_t, 256>, 8> result{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (auto& table : result) table[byte] = crc = shift_out_byte(crc);
  }
  return result;
}();

uint32_t absorb(uint32_t crc, ByteView bytes) {
  for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
    const uint64_t slice = load_le<uint64_t>(bytes.data()) ^ crc;
    crc = 0;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) crc ^= tables[7 - i][(slice >> (8 * i)) & 0xFF];
  }
  for (const uint8_t byte : bytes) crc = (crc >> 8) ^ tables[0][(crc ^ byte) & 0xFF];
  return crc;
}

}  // namespace

int CRC32_init(uint32_t* crc) {
  if (crc == nullptr) return 0;
  *crc = all_ones;
  return 1;
}

int CRC32_update(uint32_t* crc, const void* data, int length) {
  if (crc == nullptr || data == nullptr || length <= 0) return 0;
  *crc = absorb(*crc, bytes_at(data, length));
  return length;
}

uint32_t CRC32_final(uint32_t* crc) {
  if (crc == nullptr) return 0;
  if (*crc == 0) *crc = all_ones;
  return *crc;
}

uint32_t CRC32(const void* data, int length) {
  uint32_t crc = 0;
  CRC32_init(&crc);
  CRC32_update(&crc, data, length);
  return CRC32_final(&crc);
}

void SecretCrc32::add(uint8_t byte) { crc_ = shift_out_byte(crc_ ^ byte); }

// Only 0 borrows from the upper half, which turns it into all ones.
uint32_t SecretCrc32::value() const { return crc_ | static_cast<uint32_t>((uint64_t{crc_} - 1) >> 32); }

}  // namespace tarnwell
