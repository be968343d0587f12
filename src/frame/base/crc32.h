// The checksum that guards secrets in memory: the CRC-32 of IEEE 802.3 without its final complement, and
// never 0, so that a zeroed record cannot pass for a valid one.
#pragma once

#include <cstdint>

namespace tarnwell {

/// Sets the register to all ones; 0 for a null register, else 1.
int CRC32_init(uint32_t* crc);

/// Returns `length`; 0, changing nothing, for a null argument or no bytes.
int CRC32_update(uint32_t* crc, const void* data, int length);

/// Returns the register, after replacing 0 by all ones.
uint32_t CRC32_final(uint32_t* crc);

uint32_t CRC32(const void* data, int length);

/// The same checksum for private numbers: slower, but no branch or address depends on the bytes.
class SecretCrc32 {
 public:
  void add(uint8_t byte);
  uint32_t value() const;

 private:
  uint32_t crc_ = ~uint32_t{0};
};

}  // namespace tarnwell
