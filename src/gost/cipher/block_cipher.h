// A block cipher of GOST R 34.12-2015 as the modes of GOST R 34.13-2015 see it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnwell {

/// Each slot is the cipher's function of that name, on the context that `create` made. Keys and blocks are
/// in the order in which the standard writes them, most significant byte first.
struct GOSTR3413_METHOD {
  static constexpr size_t key_size = 32;
  static constexpr size_t max_block_size = 16;

  /// The direction that prepares a key for encryption; any other prepares it for decryption.
  static constexpr int encryption = 1;

  int key_len;
  int block_len;  ///< 8 or 16.
  void* (*create)();
  int (*init)(void* cipher, const uint8_t* key, int direction);
  void (*encrypt_block)(void* cipher, const uint8_t* in, uint8_t* out);
  void (*decrypt_block)(void* cipher, const uint8_t* in, uint8_t* out);
  void (*encrypt_blocks)(void* cipher, const uint8_t* in, uint8_t* out, size_t count);
  void (*decrypt_blocks)(void* cipher, const uint8_t* in, uint8_t* out, size_t count);
  void (*cleanup)(void* cipher);
  void (*free)(void* cipher);
  int (*acpkm)(void* cipher);
};

/// Fills a slot with a function whose first argument is a `Cipher*`.
template <class Cipher, auto function>
inline constexpr auto method_slot =
    [](void* cipher, auto... arguments) { return function(static_cast<Cipher*>(cipher), arguments...); };

/// D, whose encryption is the next key (RFC 8645 section 6.2.1).
inline constexpr auto acpkm_constant = [] {
  std::array<uint8_t, GOSTR3413_METHOD::key_size> d{};
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(0x80 + i);
  return d;
}();

}  // namespace tarnwell
