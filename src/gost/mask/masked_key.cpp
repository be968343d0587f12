/*
 * Keeps a 32-byte key XOR-ed with a mask and checks it by a CRC taken over the clear bytes.
 * Loading a key stores the CRC first and masks second; unmasking reverses the XOR and compares the
 * CRC. The `masked` flag records which of the two forms the bytes are in, and each XOR in place
 * has to agree with it. An operation reads the key through `ClearKey`, which leaves the record as
 * it is, and ends with `renew_mask`.
 */
#include "gost/mask/masked_key.h"

#include "frame/base/crc32.h"
#include "frame/error/codes/goste.h"
#include "frame/error/codes/pse.h"
#include "gost/mask/generator.h"
#include "gost/selftest/clock.h"
#include "gost/selftest/ram.h"

namespace tarnwell {
namespace {

using KeyBytes = std::array<uint8_t, goste_key_size>;

constexpr Failure unmask_failure{Lib::pse, PseFunction::unmask};
constexpr Failure crc_failure{Lib::pse, PseFunction::crc};

// XOR undoes itself, so the same call puts a mask on and takes it off.
void apply_mask(KeyBytes& bytes, const KeyBytes& mask) {
  xor_bytes(bytes.data(), mask.data(), bytes.data(), bytes.size());
}

bool crc_matches(const uint8_t* clear, uint32_t crc) {
  if (CRC32(clear, goste_key_size) != crc) return crc_failure(Reason::internal_error);
  return true;
}

bool passes_unmasking(const uint8_t* clear, const GOSTE_KEY& key) {
  // A mismatch leaves two entries, the one of `crc_matches` and then the one for unmasking.
  if (has(key.flags, KeyFlag::never_mask) || crc_matches(clear, key.crc)) return true;
  return unmask_failure(Reason::internal_error).with(LastError::internal);
}

/// A mask from the future is stale too, or setting the clock back would stop the renewal.
bool needs_new_mask(const GOSTE_KEY& key, int64_t now) {
  // With a mask drawn at second 100, seconds 100 and 101 keep it, while 102 and 99 ask for a new
  // one. An all-zero mask is refused whatever its time, since XOR with it would leave the key
  // clear.
  return now < key.mask_time || now - 1 > key.mask_time || key.mask == KeyBytes{};
}

}  // namespace

GOSTE_KEY* GOSTE_KEY_new() {
  return new_in_tested_ram<GOSTE_KEY>({Lib::goste, GosteFunction::GOSTE_KEY_new});
}

void GOSTE_KEY_free(GOSTE_KEY* key) { delete key; }

int GOSTE_KEY_init(GOSTE_KEY* key, const uint8_t* bytes) {
  if (key == nullptr || bytes == nullptr) return fail_with(LastError::bad_argument);
  // `memmove`, because `bytes` may be the record's own key. The `masked` flag must then be
  // cleared, or the two calls below would pass over the new key and keep the old CRC.
  std::memmove(key->key.data(), bytes, goste_key_size);
  key->flags = key->flags & ~KeyFlag::masked;
  return GOSTE_KEY_crc_calc(key) && GOSTE_KEY_mask(key);
}

void GOSTE_KEY_destroy(GOSTE_KEY* key) {
  if (key != nullptr) *key = GOSTE_KEY{};
}

void GOSTE_KEY_clean(GOSTE_KEY* key) { GOSTE_KEY_destroy(key); }

int GOSTE_KEY_crc_calc(GOSTE_KEY* key) {
  if (key == nullptr) return crc_failure(Reason::internal_error);
  // Once masked, the bytes no longer match what the CRC describes, so the stored value is left
  // alone.
  if (!has(key->flags, KeyFlag::masked)) key->crc = CRC32(key->key.data(), goste_key_size);
  return 1;
}

int GOSTE_KEY_crc_check(const GOSTE_KEY* key) {
  return key != nullptr && (has(key->flags, KeyFlag::masked) || crc_matches(key->key.data(), key->crc));
}

int GOSTE_KEY_mask(GOSTE_KEY* key) {
  const Failure fail{Lib::pse, PseFunction::mask};
  if (key == nullptr) return fail(Reason::internal_error).with(LastError::internal);
  if (has(key->flags, KeyFlag::never_mask | KeyFlag::masked)) return 1;

  // The mask stays in the record after unmasking, so masking again within the second reuses it.
  // The CRC is not touched: code that changes clear key bytes must call `GOSTE_KEY_crc_calc`
  // before this.
  if (const int64_t now = clock_seconds(); needs_new_mask(*key, now)) {
    draw_mask(key->mask);
    key->mask_time = now;
  }
  apply_mask(key->key, key->mask);
  key->flags = key->flags | KeyFlag::masked;
  return 1;
}

int GOSTE_KEY_unmask(GOSTE_KEY* key) {
  if (key == nullptr) return unmask_failure(Reason::internal_error).with(LastError::internal);
  if (has(key->flags, KeyFlag::never_mask)) return 1;
  if (has(key->flags, KeyFlag::masked)) apply_mask(key->key, key->mask);
  // The flag goes before the check, so the record is left unmasked even when the CRC fails and 0
  // is returned.
  key->flags = key->flags & ~KeyFlag::masked;
  return passes_unmasking(key->key.data(), *key);
}

int GOSTE_key_mask(GOSTE_KEY* key) { return key != nullptr && GOSTE_KEY_mask(key); }

int GOSTE_key_unmask(GOSTE_KEY* key) { return key != nullptr && GOSTE_KEY_unmask(key); }

void GOSTE_key_destroy(GOSTE_KEY* key) { GOSTE_KEY_destroy(key); }

void renew_mask(GOSTE_KEY& key) {
  if (!has(key.flags, KeyFlag::masked)) {
    GOSTE_KEY_mask(&key);
  } else if (const int64_t now = clock_seconds(); needs_new_mask(key, now)) {
    // The new mask goes on before the old one comes off, so the record is never clear.
    const SecretArray<goste_key_size> old_mask = key.mask;
    // The old mask has to be copied before this overwrites it, or the key could not be recovered.
    // For a key byte 5A under 0F the record holds 55; adding the new mask F0 gives A5, and
    // removing 0F gives AA, which is 5A XOR F0.
    draw_mask(key.mask);
    apply_mask(key.key, key.mask);
    apply_mask(key.key, old_mask);
    key.mask_time = now;
  }
}

ClearKey::ClearKey(const GOSTE_KEY& key) {
  const bool masked = has(key.flags, KeyFlag::masked);
  for (size_t i = 0; i < words.size(); ++i) {
    const size_t offset = i * sizeof(uint32_t);
    // Each word is unmasked on its way into `words`, so the record is not written. The bytes 01 02
    // 03 04 become 0x04030201.
    words[i] = load_le<uint32_t>(&key.key[offset]) ^ (masked ? load_le<uint32_t>(&key.mask[offset]) : 0);
  }
  intact_ = passes_unmasking(data(), key);
}

}  // namespace tarnwell
