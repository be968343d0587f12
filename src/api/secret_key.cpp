/*
 * Keeps a secret key in memory XORed with a random mask, beside that mask and a CRC-32 of the
 * clear bytes. Keys enter through make_secret_key, either from the caller's bytes or from the
 * process's generator, which must already run. Clear bytes leave through TARN_SECRET_KEY_read,
 * which unmasks the key for one copy, checks the CRC and masks it again; comparison and
 * duplication build on it. An offset in the key marks how much has been consumed. Since a read
 * changes the key's bytes in place, calls on one key must not overlap.
 */
#include "api/secret_key.h"

#include <algorithm>
#include <functional>

#include "api/handle.h"
#include "api/owned.h"
#include "frame/base/crc32.h"
#include "frame/base/secret.h"
#include "frame/random/rand_lib.h"
#include "gost/mask/generator.h"
#include "gost/mask/masked_key.h"
#include "keystore/random/pse_rand.h"

namespace tarnwell {

namespace {

// XOR with the same mask undoes itself, so one function both masks and unmasks: 0x5A with mask
// byte 0x3C gives 0x66, and 0x66 with 0x3C gives 0x5A again. Key and mask must have the same size.
void toggle_mask(TARN_SECRET_KEY& key) noexcept {
  std::ranges::transform(key.masked_key->bytes(), key.mask->bytes(), key.masked_key->data, std::bit_xor{});
}

/// The CRC-32 of clear key bytes, without a table lookup that a cache could tell apart.
uint32_t crc_of_clear(ByteView bytes) noexcept {
  SecretCrc32 crc;
  for (const uint8_t byte : bytes) crc.add(byte);
  return crc.value();
}

/// -1, 0 or 1 by the first byte in which `a` and `b`, of one size, differ as unsigned numbers, in a time
/// that depends on the size alone.
int order_in_constant_time(ByteView a, ByteView b) noexcept {
  uint32_t undecided = 1;
  int32_t order = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int32_t difference = int32_t{a[i]} - int32_t{b[i]};
    // Gives -1, 0 or 1 without a branch. For -7 the first shift gives -1; for 5 it gives 0 and the
    // top bit of -5 gives 1; for 0 both give 0.
    const int32_t sign = (difference >> 31) | static_cast<int32_t>(static_cast<uint32_t>(-difference) >> 31);
    // While undecided is 1 the mask is all ones and the sign gets in; afterwards it is 0 and later
    // bytes change nothing. For {5, 2} and {5, 9} the first byte adds 0 and the second sets -1.
    order |= sign & -static_cast<int32_t>(undecided);
    undecided &= ~static_cast<uint32_t>(sign) & 1;
    asm("" : "+r"(undecided), "+r"(order));  // Hides the values, or the compiler could leave the loop early.
  }
  declassify(bytes_at(&order, sizeof order));
  return order;
}

/// The record of a copy of `bytes`, which are not empty. Lack of memory throws.
Owned<TARN_SECRET_KEY> make_secret_key(ByteView bytes) {
  Owned<TARN_SECRET_KEY> key{new TARN_SECRET_KEY};
  key->length = static_cast<int32_t>(bytes.size());
  key->masked_key = make_buffer(bytes);
  // Taken from the clear bytes, before the mask goes on, because is_intact compares it with the
  // unmasked key.
  key->crc = crc_of_clear(bytes);
  key->mask = make_buffer(bytes.size());
  draw_mask(key->mask->mutable_bytes());
  toggle_mask(*key);
  return key;
}

/// Unmasks the key while it lives, and masks it again on every way out.
class Unmasked {
 public:
  // At most one may live for a key at a time: a second would toggle the mask back on, and both
  // would see masked bytes.
  explicit Unmasked(TARN_SECRET_KEY& key) noexcept : key_{key} { toggle_mask(key_); }
  Unmasked(const Unmasked&) = delete;
  Unmasked& operator=(const Unmasked&) = delete;
  ~Unmasked() { toggle_mask(key_); }

  ByteView bytes() const { return key_.masked_key->bytes(); }
  // The sum covers the whole key, so a change in either the masked bytes or the mask shows up.
  bool is_intact() const { return declassified(crc_of_clear(bytes()) == key_.crc); }

 private:
  TARN_SECRET_KEY& key_;
};

}  // namespace

TARN_SECRET_KEY* TARN_SECRET_KEY_init(const void* bytes, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SECRET_KEY_init);
  if (bytes == nullptr || length <= 0) return fail(Reason::invalid_parameter);
  return guarded(fail, static_cast<TARN_SECRET_KEY*>(nullptr),
                 [&] { return make_secret_key(bytes_at(bytes, length)).release(); });
}

BUFFER* TARN_SECRET_KEY_read(TARN_SECRET_KEY* key, int length, int advance) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SECRET_KEY_unmask);
  // Must come first, since TARN_SECRET_KEY_available reads the record without a check.
  if (TARN_check_type(key, TypeTag::secret_key) == 0) {
    return fail(Reason::invalid_parameter).with(LastError::internal);
  }
  const int available = TARN_SECRET_KEY_available(key);
  // Length 0 asks for all that is left: with 32 bytes and offset 8, 24 bytes. With nothing left it
  // stays 0 and is refused below.
  if (length == 0) length = available;
  if (length <= 0 || length > available) return fail(Reason::invalid_parameter).with(LastError::internal);

  return guarded(fail, static_cast<BUFFER*>(nullptr), [&]() -> BUFFER* {
    Owned<BUFFER> copy;
    {
      const Unmasked clear{*key};
      // Returning from here still runs the destructor, so the key is masked again on failure too.
      if (!clear.is_intact()) return fail(Reason::internal_error).with(LastError::internal);
      copy = make_buffer(clear.bytes().subspan(key->offset, length));
    }
    // Moves only after the copy has been made, so a failed read consumes nothing.
    if (advance != 0) key->offset += length;
    return copy.release();
  });
}

BUFFER* TARN_SECRET_KEY_get(TARN_SECRET_KEY* key) { return TARN_SECRET_KEY_read(key, 0, 0); }

BUFFER* TARN_SECRET_KEY_pull_out(TARN_SECRET_KEY* key) { return TARN_SECRET_KEY_read(key, 0, 1); }

int TARN_SECRET_KEY_available(const TARN_SECRET_KEY* key) { return key->length - key->offset; }

int TARN_SECRET_KEY_comp(TARN_SECRET_KEY* a, TARN_SECRET_KEY* b) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SECRET_KEY_comp);
  if (!is_handle(a, TypeTag::secret_key, fail) || !is_handle(b, TypeTag::secret_key, fail)) return -1;
  // Unequal lengths decide before any byte is unmasked: 16 against 32 bytes gives -16. Callers
  // should look at the sign alone.
  if (a->length != b->length) return a->length - b->length;
  if (a->offset != b->offset) return a->offset - b->offset;
  // Two used-up keys are equal. The case is settled here because a read with nothing left fails.
  if (TARN_SECRET_KEY_available(a) == 0) return 0;

  const Owned<BUFFER> clear_a{TARN_SECRET_KEY_get(a)};
  const Owned<BUFFER> clear_b{TARN_SECRET_KEY_get(b)};
  if (!clear_a || !clear_b) return fail(Reason::internal_error).returning(-1);
  return order_in_constant_time(clear_a->bytes(), clear_b->bytes());
}

TARN_SECRET_KEY* TARN_SECRET_KEY_dup(TARN_SECRET_KEY* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SECRET_KEY_init);
  // Only the unread rest is copied: a 32-byte key at offset 8 yields a key of 24 bytes, with a
  // mask of its own.
  const Owned<BUFFER> clear{TARN_SECRET_KEY_get(key)};
  if (!clear) return fail(Reason::internal_error);
  return TARN_SECRET_KEY_init(clear->data, clear->length);
}

int TARN_SECRET_KEY_free(TARN_SECRET_KEY* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SecretKeyFree);
  if (!is_handle(key, TypeTag::secret_key, fail)) return 0;
  *key = TARN_SECRET_KEY{};  // Wipes the buffers, and the checksum of the clear bytes.
  delete key;
  return 1;
}

int TARN_SecretKeyFree(TARN_SECRET_KEY* key) { return TARN_SECRET_KEY_free(key); }

TARN_SECRET_KEY* TARN_SecretKeyRandomBytes(int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SecretKeyRandomBytes);
  if (length <= 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  if (PSE_rand_inited() == 0) return fail(Reason::illegal_state);

  return guarded(fail, static_cast<TARN_SECRET_KEY*>(nullptr), [&]() -> TARN_SECRET_KEY* {
    SecretBytes bytes(length);
    // A short count is a failure, or the tail of the key would not be random.
    if (RAND_bytes(bytes.data(), length) != length) return fail(Reason::internal_error);
    return make_secret_key(bytes).release();
  });
}

TARN_SECRET_KEY* TARN_SecretKeyGenerate(int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SecretKeyGenerate);
  if (algorithm != TARN_CIPHER_GOST28147_89) {
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }
  TARN_SECRET_KEY* key = TARN_SecretKeyRandomBytes(goste_key_size);
  // The inner call has already left its own entry; this one adds which operation wanted the key.
  if (key == nullptr) return fail(Reason::internal_error);
  return key;
}

int TARN_SecretKeyGetLength(TARN_SECRET_KEY* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SecretKeyAvailable);
  if (!is_handle(key, TypeTag::secret_key, fail)) return 0;
  // Counts what is left, not the full size: 24 after 8 of 32 bytes were taken.
  return TARN_SECRET_KEY_available(key);
}

}  // namespace tarnwell
