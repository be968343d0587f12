#include "messages/stream/cipher_filter.h"

#include <algorithm>

namespace tarnwell {
namespace {

/// The most one call of the cipher is given, so that the output buffer stays small whatever the caller
/// writes.
constexpr size_t cipher_piece = 64 * 1024;
/// The buffer of a read whose caller has less room than two blocks.
constexpr size_t small_read = 4096;

}  // namespace

CipherFilter::~CipherFilter() { EVP_CIPHER_CTX_cleanup(&context_); }

bool CipherFilter::fail() noexcept {
  failed_ = true;
  EVP_CIPHER_CTX_cleanup(&context_);
  return false;
}

bool CipherFilter::write(ByteView data) {
  if (failed_ || finished_ || context_.cipher == nullptr) return false;
  const size_t block = context_.cipher->block_size;
  while (!data.empty()) {
    const ByteView piece = data.first(std::min(data.size(), cipher_piece));
    out_.resize(piece.size() + block);
    int length = 0;
    if (EVP_CipherUpdate(&context_, out_.data(), &length, piece.data(), static_cast<int>(piece.size())) !=
        1) {
      return fail();
    }
    if (!Stream::write(ByteView{out_}.first(length))) return fail();
    data = data.subspan(piece.size());
  }
  return true;
}

bool CipherFilter::finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (failed_ || context_.cipher == nullptr) return false;
  uint8_t last[max_cipher_block_size];
  int length = 0;
  if (EVP_CipherFinal(&context_, last, &length) != 1) return fail();
  return Stream::write(ByteView{last, static_cast<size_t>(length)}) || fail();
}

long CipherFilter::read(MutableByteView into) {
  if (failed_ || context_.cipher == nullptr) return -1;
  if (into.empty()) return 0;
  // A block cipher may give back one block more than it was given: that room is left free.
  const size_t room = context_.cipher->block_size > 1 ? context_.cipher->block_size : 0;
  for (;;) {
    if (pending_read_ < pending_.size()) {
      const size_t taken = std::min(into.size(), pending_.size() - pending_read_);
      std::copy_n(pending_.begin() + pending_read_, taken, into.begin());
      pending_read_ += taken;
      return static_cast<long>(taken);
    }
    if (finished_) return 0;

    // Deciphered where the caller wants it, unless the caller's room is too small for a block more.
    const bool in_place = into.size() > 2 * room;
    if (!in_place) {
      pending_.resize(small_read + room);
      pending_read_ = 0;
    }
    const MutableByteView target = in_place ? into : MutableByteView{pending_};
    const long count = Stream::read(target.first(target.size() - room));
    int length = 0;
    const bool done = count == 0 ? EVP_CipherFinal(&context_, target.data(), &length) == 1
                                 : count > 0 && EVP_CipherUpdate(&context_, target.data(), &length,
                                                                 target.data(), static_cast<int>(count)) == 1;
    if (!done) {
      fail();
      return -1;
    }
    finished_ = count == 0;
    if (in_place && length > 0) return length;
    if (!in_place) pending_.resize(length);
  }
}

}  // namespace tarnwell
