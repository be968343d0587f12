// A 32-byte key at rest: XOR-ed with a random mask, and guarded by the CRC-32 of its clear value.
//
// A record belongs to one thread at a time. Failures to mask or unmask leave entries of Lib::pse and
// `LastError::internal`.
#pragma once

#include <array>
#include <cstdint>

#include "frame/base/flags.h"
#include "frame/base/secret.h"
#include "ossl/owned.h"

namespace tarnwell {

inline constexpr int goste_key_size = 32;

enum class KeyFlag : uint32_t {
  never_mask = 1,  ///< Masking and unmasking do nothing, and no CRC is checked.
  masked = 4,
};
TARNWELL_FLAGS(KeyFlag);

/// A new or destroyed record holds no key, and fails its CRC check. It wipes itself.
struct GOSTE_KEY {
  ~GOSTE_KEY() { wipe(crc); }  // It tells 32 bits of the key.

  SecretArray<goste_key_size> key{};   ///< The key XOR `mask` while it is masked.
  SecretArray<goste_key_size> mask{};  ///< All zero until the first masking.
  int64_t mask_time = 0;               ///< When `mask` was drawn, by `clock_seconds`.
  uint32_t crc = 0;
  KeyFlag flags{};
};

/// Null when the memory fails its test.
GOSTE_KEY* GOSTE_KEY_new();
void GOSTE_KEY_free(GOSTE_KEY* key);
TARNWELL_OWNED(GOSTE_KEY, GOSTE_KEY_free);

/// Loads and masks 32 clear bytes, which may be the record's own.
int GOSTE_KEY_init(GOSTE_KEY* key, const uint8_t* bytes);

/// Wipe the record, flags included; null is ignored.
void GOSTE_KEY_destroy(GOSTE_KEY* key);
void GOSTE_KEY_clean(GOSTE_KEY* key);

/// Store and check the CRC of a clear key; both pass over a masked one.
int GOSTE_KEY_crc_calc(GOSTE_KEY* key);
int GOSTE_KEY_crc_check(const GOSTE_KEY* key);

/// Masks in place, with new mask bytes once the old ones are more than a second old.
int GOSTE_KEY_mask(GOSTE_KEY* key);

/// Unmasks in place and checks the CRC. Prefer `ClearKey`, which never leaves the record clear.
int GOSTE_KEY_unmask(GOSTE_KEY* key);

/// The same for callers that may hold no key: null gives 0, or does nothing, without an entry.
int GOSTE_key_mask(GOSTE_KEY* key);
int GOSTE_key_unmask(GOSTE_KEY* key);
void GOSTE_key_destroy(GOSTE_KEY* key);

/// Ends an operation on a key: leaves it masked, under a mask that is at most a second old.
void renew_mask(GOSTE_KEY& key);

/// The round keys K0 to K7. In memory they are the key's bytes, since the words are little-endian.
using KeyWords = std::array<uint32_t, 8>;

/// A clear copy of a key on the stack, for the length of one operation.
class ClearKey {
 public:
  /// Only reads the record. A damaged or absent key leaves the entries of `GOSTE_KEY_unmask`.
  explicit ClearKey(const GOSTE_KEY& key);
  ClearKey(const ClearKey&) = delete;
  ClearKey& operator=(const ClearKey&) = delete;

  /// False when the key has failed its check, and must not be used.
  explicit operator bool() const { return intact_; }

  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(words.data()); }

  Secret<KeyWords> words;

 private:
  bool intact_;
};

}  // namespace tarnwell
