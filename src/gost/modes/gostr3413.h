// The modes of GOST R 34.13-2015 over Kuznyechik or Magma, with the ACPKM re-keying of RFC 8645.
//
// Keys, initial values and MACs are in the order in which the standard writes them, most significant byte
// first. Below, n is the cipher's block length in bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame/base/secret.h"
#include "gost/cipher/block_cipher.h"
#include "ossl/owned.h"

namespace tarnwell {

enum class Gostr3413Mode : int { ecb = 0, ctr = 1, ofb = 2, cbc = 3, cfb = 4, mac = 5 };

struct GOSTR3413;

/// Wipes and frees; null is ignored.
void GOSTR3413_free(GOSTR3413* context);
TARNWELL_OWNED(GOSTR3413, GOSTR3413_free);

/// Encrypts or decrypts `length` bytes and returns the number that it took: all, unless it fails. The number
/// written goes to `out_length`, which may be null. A null `out` means in place; `in` and `out` must be the
/// same or not overlap.
///
/// ECB and CBC write whole blocks and hold the rest back for the next call, so callers pad. While bytes are
/// held, the output runs up to n - 1 bytes ahead of the input, and a call in place is refused.
using Gostr3413Update = int(GOSTR3413* context, const uint8_t* in, int length, uint8_t* out, int* out_length);

/// The `update` of a context that computes a MAC or needs an init: it fails.
Gostr3413Update GOSTR3413_update;

/// One message under one key. Callers use `update` and the two section sizes; the rest is the modes' own.
struct GOSTR3413 {
  static constexpr size_t max_register_size = 32;
  using Block = std::array<uint8_t, GOSTR3413_METHOD::max_block_size>;

  /// What each init starts afresh. Lengths are in bytes.
  struct State {
    size_t n;
    size_t s;  ///< The bytes used of each gamma block, or the length of the MAC.
    size_t m;  ///< The length of `reg`.
    std::array<uint8_t, max_register_size> reg;  ///< The shift register of OFB, CBC and CFB.
    Block ctr;
    Block buf;   ///< The gamma block, or input that waits.
    size_t pos;  ///< The bytes of `buf` that are used.
    Block mac;
    Block section_k1;        ///< K1 of the current section of OMAC-ACPKM.
    uint32_t section_count;  ///< The bytes done in the current section.
    bool mac_running;
  };

  const GOSTR3413_METHOD* method;
  std::unique_ptr<void, void (*)(void*)> cipher;
  Gostr3413Update* update = GOSTR3413_update;

  /// The bytes after which CTR and the MAC change their key; 0 for never. Set it before the init.
  uint32_t acpkm_section = 0;
  /// The same for the generator of OMAC-ACPKM's keys (T* in RFC 8645).
  uint32_t acpkm_key_section = 0;

  Secret<State> state{};
  Owned<GOSTR3413> kdf{};  ///< The CTR-ACPKM context whose gamma is OMAC-ACPKM's keys.
};

GOSTR3413* GOSTR3413_new(const GOSTR3413_METHOD* method);

/// Starts a message; `encrypt` is 1 to encrypt and 0 to decrypt. After a failure the context holds no key.
///
/// | mode | `iv`        | `s_bits`            | `m_bits`           |
/// |------|-------------|---------------------|--------------------|
/// | ecb  |             |                     |                    |
/// | ctr  | n / 2 bytes | gamma of each block |                    |
/// | ofb  | m bytes     | gamma of each block | the shift register |
/// | cbc  | m bytes     |                     | the shift register |
/// | cfb  | m bytes     | gamma of each block | the shift register |
/// | mac  |             | length of the MAC   |                    |
///
/// Both are rounded down to bytes. Where they count, s is from 1 to n bytes and m from n to 32; elsewhere
/// pass 0. The MAC's `acpkm_section` must be a multiple of n.
int GOSTR3413_init(GOSTR3413* context, const uint8_t* key, const uint8_t* iv, int encrypt, Gostr3413Mode mode,
                   int s_bits, int m_bits);

/// Takes more of the message and returns `length`, or fewer when it fails.
int GOSTR3413_mac_update(GOSTR3413* context, const void* data, int length);

/// Writes the s bytes of the MAC and returns s, also through `length` unless that is null. The next message
/// needs an init. The empty message is padded with zeros alone, without the standard's leading 1 bit.
int GOSTR3413_mac_final(GOSTR3413* context, uint8_t* mac, int* length);

/// Wipes the key and all state and sets the section sizes to 0; null is ignored.
void GOSTR3413_cleanup(GOSTR3413* context);

}  // namespace tarnwell
