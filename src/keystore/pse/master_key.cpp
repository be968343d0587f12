/*
 * Splits a master key into shares whose XOR is the key, and joins them again. A share block holds
 * a marker, the number of shares, a check value and the shares; its last shares may be handed to
 * the caller as masks instead of being stored. Saving goes through `SplitKey`, which releases the
 * masks only when the rest has reached its destination. Loading reads the stored part, appends the
 * masks and leaves the merge to verify the check value before the key is set up. A load that fails
 * destroys the key it was to fill.
 */
#include "keystore/pse/master_key.h"

#include <algorithm>
#include <utility>

#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"
#include "frame/file/path.h"
#include "frame/file/replacement.h"
#include "frame/random/rand_lib.h"

namespace tarnwell {
namespace {

// Every stored master key depends on these bytes: they can never change.
constexpr std::string_view check_block = "Tarnwell master key check block.";
static_assert(check_block.size() == 32);

// Byte 0 is the marker, byte 1 the number of shares, and the check value starts at byte 2. The
// shares begin at `header_size`, the size of a block with none.
constexpr int count_offset = 1;
constexpr int check_value_offset = 2;
constexpr int header_size = share_block_size(0);

constexpr Failure save_failure{Lib::pse, PseFunction::PSE_save_mkey};
constexpr Failure load_failure{Lib::pse, PseFunction::PSE_load_mkey};

/// A fresh block on its way to two places: a stream or file, and the caller's masks.
class SplitKey {
 public:
  /// Reads the room for masks, and reports none until `give_masks`.
  SplitKey(uint8_t* masks, int* masks_length) : masks_{masks}, masks_length_{masks_length} {
    // The length is zeroed at once, so a failure at any later point reports no masks. Room for two
    // and a half shares counts as two, and a negative room as none.
    const int room = masks_length == nullptr ? 0 : std::exchange(*masks_length, 0);
    if (masks != nullptr) mask_count_ = std::max(room / share_size, 0);
  }

  bool split(const uint8_t* key, const uint8_t* sbox, int shares) {
    if (key == nullptr || (masks_ != nullptr && masks_length_ == nullptr)) return false;
    shares = std::clamp(shares, fewest_shares, most_shares);
    // At least one share always stays in the stored part. With 5 shares, room for 8 gives 4 masks
    // and leaves 1 share to store; room for 2 leaves 3.
    mask_count_ = std::min(mask_count_, shares - 1);
    return PSE_mkey_split(key, shares, block_.data(), &length_, sbox);
  }

  ByteView stored_part() const { return bytes_at(block_.data(), length_ - mask_count_ * share_size); }

  void give_masks() const {
    if (mask_count_ == 0) return;
    *masks_length_ = mask_count_ * share_size;
    // The masks begin exactly where the stored part ends, so the two together are the whole block.
    std::copy_n(&block_[stored_part().size()], *masks_length_, masks_);
  }

 private:
  // Large enough for the highest number that `split` lets through.
  SecretArray<share_block_size(most_shares)> block_{};
  int length_ = 0;
  uint8_t* masks_;
  int* masks_length_;
  int mask_count_ = 0;
};

// A short write or a failed flush is a failure, because the masks are given out on the strength of
// this result.
bool write_and_flush(BIO* stream, ByteView bytes) {
  const LibcryptoErrorScope scope;
  const int length = static_cast<int>(bytes.size());
  return ::BIO_write(stream, bytes.data(), length) == length && BIO_flush(stream) > 0;
}

// One read may deliver less than was asked for: if 20 of 32 bytes arrive, the next round asks for
// the other 12. A stream that ends early makes the read fail.
bool read_exactly(BIO* stream, MutableByteView destination) {
  const LibcryptoErrorScope scope;
  for (size_t count = 0; !destination.empty(); destination = destination.subspan(count)) {
    if (!::BIO_read_ex(stream, destination.data(), destination.size(), &count)) return false;
  }
  return true;
}

// The number of shares in the first two bytes tells how much follows. With 5 shares and a mask of
// one share, it reads the rest of the header and 4 shares, then appends the mask as the fifth.
// Nothing beyond the stored part is taken from the stream.
std::optional<SecretBytes> read_block(BIO* stream, ByteView masks) {
  SecretBytes block(check_value_offset);
  if (!read_exactly(stream, block) || block.front() != share_block_marker) return std::nullopt;
  const int shares = block[count_offset];
  // More masks than shares would make the size below wrap around.
  if (std::ssize(masks) > shares * share_size) return std::nullopt;

  block.resize(share_block_size(shares) - masks.size());
  if (!read_exactly(stream, MutableByteView{block}.subspan(check_value_offset))) return std::nullopt;
  block.insert(block.end(), masks.begin(), masks.end());
  return block;
}

// The length is compared with the header first, so that the count may be read at all. Bytes after
// the last share are allowed and ignored.
bool is_whole_block(const uint8_t* block, int length) {
  return block != nullptr && length >= header_size && block[0] == share_block_marker &&
         block[count_offset] != 0 && length >= share_block_size(block[count_offset]);
}

Failed fail_to_load(GOSTE_KEY* key, Cause cause) {
  GOSTE_KEY_destroy(key);
  return load_failure(cause);
}

// Leaves the precise cause in the queue before the general entry that `fail_to_load` adds.
Failed fail_to_merge(GOSTE_KEY* key, Cause cause) {
  load_failure(cause);
  return fail_to_load(key, Lib::pse);
}

}  // namespace

// The value depends on the S-box as well as the key, which is what lets a reader find the S-box by
// trial.
std::optional<StoredMac> check_value_of(const uint8_t* key, const uint8_t* sbox) {
  return mac_of(bytes_of(check_block), key, sbox);
}

int PSE_mkey_split(const uint8_t* key, int shares, uint8_t* out, int* out_length, const uint8_t* sbox) {
  // The block has one byte for the number, so 256 becomes 0 and is refused.
  const auto count = static_cast<uint8_t>(shares);
  if (out_length != nullptr) *out_length = 0;
  if (key == nullptr || count == 0 || out_length == nullptr) return save_failure(Lib::pse);
  *out_length = share_block_size(count);
  // Without an output area the call only reports the size that one needs.
  if (out == nullptr) return 1;

  const auto check_value = check_value_of(key, sbox);
  if (!check_value) return save_failure(Lib::pse);
  out[0] = share_block_marker;
  out[count_offset] = count;
  std::ranges::copy(*check_value, out + check_value_offset);

  SecretArray<share_size> last;
  std::copy_n(key, share_size, last.begin());
  uint8_t* share = out + header_size;
  // All shares but the last are random, and the last is the key XORed with them. For a key byte
  // 0x5A and random bytes 0x0F and 0x33 it is 0x66, and the three XORed give 0x5A again. With a
  // single share the loop does not run, and that share equals the key.
  for (int i = 1; i < count; ++i, share += share_size) {
    if (RAND_bytes(share, share_size) != share_size) return save_failure(Lib::pse);
    xor_bytes(last.data(), share, last.data(), share_size);
  }
  // The loop has left `share` at the last place in the block.
  std::ranges::copy(last, share);
  return 1;
}

int PSE_mkey_merge(GOSTE_KEY* key, const uint8_t* block, int length, const uint8_t* sbox) {
  if (key == nullptr || !is_whole_block(block, length)) return fail_to_merge(key, Lib::pse);

  // Must start as zeros, because each share is XORed into it.
  SecretArray<share_size> joined{};
  const uint8_t* share = block + header_size;
  for (int i = 0; i < block[count_offset]; ++i, share += share_size) {
    xor_bytes(joined.data(), share, joined.data(), share_size);
  }

  const auto check_value = check_value_of(joined.data(), sbox);
  if (!check_value) return fail_to_merge(key, Lib::pse);
  if (!equal_in_constant_time(*check_value, bytes_at(block + check_value_offset, goste_mac_size))) {
    // A wrong share, a wrong mask and a wrong S-box all end here and cannot be told apart.
    return fail_to_merge(key, PseReason::invalid_mac);
  }
  return GOSTE_KEY_init(key, joined.data());
}

int PSE_save_mkey_bio_ex(BIO* stream, const uint8_t* key, uint8_t* masks, int* masks_length,
                         const uint8_t* sbox, int shares) {
  SplitKey parts{masks, masks_length};
  if (stream == nullptr || !parts.split(key, sbox, shares) || !write_and_flush(stream, parts.stored_part())) {
    return save_failure(Lib::pse);
  }
  // Only after the stream has taken its part: a caller whose save failed gets a length of 0 and no
  // masks.
  parts.give_masks();
  return 1;
}

int PSE_save_mkey_bio(BIO* stream, const uint8_t* key, uint8_t* masks, int* masks_length,
                      const uint8_t* sbox) {
  return PSE_save_mkey_bio_ex(stream, key, masks, masks_length, sbox, most_shares);
}

int PSE_save_mkey(const char* path, const uint8_t* key, uint8_t* masks, int* masks_length,
                  const uint8_t* sbox) {
  SplitKey parts{masks, masks_length};
  FileReplacement file;
  const bool saved =
      parts.split(key, sbox, most_shares) && file.prepare(path, parts.stored_part()) && file.commit();
  // Depends on the renaming and not on `saved`: once the new file is in place, it cannot be opened
  // without these masks, even if the commit then reports a failure.
  if (file.renamed()) parts.give_masks();
  if (!saved) return save_failure(Lib::pse);
  return 1;
}

// The key itself is not returned. It can be had again only by loading the file together with any
// masks handed out here.
int PSE_generate_mkey(const char* path, uint8_t* masks, int* masks_length, SboxId sbox_id) {
  const Failure fail{Lib::pse, PseFunction::PSE_generate_mkey};
  const uint8_t* sbox = GOSTE_nid2sbox(sbox_id);
  SecretArray<goste_key_size> key;
  if (sbox == nullptr || RAND_bytes(key.data(), goste_key_size) != goste_key_size) return fail(Lib::pse);
  if (!PSE_save_mkey(path, key.data(), masks, masks_length, sbox)) return fail(Lib::pse);
  return 1;
}

int PSE_load_mkey_bio(BIO* stream, GOSTE_KEY* key, const uint8_t* masks, int masks_length,
                      const uint8_t* sbox) {
  // Without masks the given length is ignored, and the stream must hold every share.
  if (masks == nullptr) masks_length = 0;
  if (stream == nullptr || masks_length < 0) return fail_to_load(key, Lib::pse);

  const auto block = read_block(stream, bytes_at(masks, masks_length));
  if (!block || !PSE_mkey_merge(key, block->data(), static_cast<int>(block->size()), sbox)) {
    return fail_to_load(key, Lib::pse);
  }
  return 1;
}

int PSE_load_mkey(const char* path, GOSTE_KEY* key, const uint8_t* masks, int masks_length,
                  const uint8_t* sbox) {
  const auto name = normalised_path(path);
  if (!name) return fail_to_load(key, Lib::pse);
  // Declared before the stream, so it is closed after the stream is freed. `BIO_NOCLOSE` leaves
  // the closing to this object alone.
  const FileDescriptor file{*name, O_RDONLY};
  if (!file) return fail_to_load(key, Lib::pse);

  // A buffered stream would leave the shares behind in freed memory.
  const Owned<BIO> stream{allocated(::BIO_new_fd(file.get(), BIO_NOCLOSE))};
  return PSE_load_mkey_bio(stream.get(), key, masks, masks_length, sbox);
}

}  // namespace tarnwell
