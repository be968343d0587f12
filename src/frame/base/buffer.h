// BUFFER, the byte string that the whole interface passes around.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "frame/base/stack.h"
#include "ossl/owned.h"

namespace tarnwell {

/// `length` bytes at `data`, always followed by a zero byte so that text can be used as it is. The bytes
/// are wiped when they are freed or moved. `data` is null only while nothing has been stored.
///
/// The bytes may be changed in place, the two fields only through the member functions. Those throw
/// `std::bad_alloc`, leaving the content as it was, also for a length that does not fit an `int`.
///
/// The room grows geometrically, so that appending piece by piece takes linear time. Large room is mapped
/// from the system and grows by moving pages, not bytes: a message gathered in pieces never exists twice,
/// and room that was never written costs no memory, not even to wipe it.
class BUFFER {
 public:
  BUFFER() = default;
  explicit BUFFER(ByteView content) { append(content); }
  BUFFER(const BUFFER&) = delete;
  BUFFER& operator=(const BUFFER&) = delete;
  ~BUFFER() { clear(); }

  ByteView bytes() const { return bytes_at(data, length); }
  MutableByteView mutable_bytes() { return mutable_bytes_at(data, length); }
  std::string_view text() const { return text_of(bytes()); }
  const char* c_str() const { return reinterpret_cast<const char*>(data); }

  /// Cuts the content, or extends it with zero bytes.
  void resize(size_t size);

  /// `more` may lie inside this buffer.
  void append(ByteView more);

  /// Back to null data and length 0.
  void clear() noexcept;

  uint8_t* data = nullptr;
  int length = 0;

 private:
  /// Room for at least `size` bytes, the content kept where it is or moved.
  void reserve(size_t size);

  size_t room_ = 0;     ///< The bytes at `data` that are ours.
  size_t written_ = 0;  ///< How many of them were ever written, and so are wiped when they go.
};

/// A buffer without data.
BUFFER* BUFFER_new();

/// Wipes and frees the data and keeps the record; null is ignored.
void BUFFER_clean(BUFFER* buffer);

/// Wipes and frees all; null is ignored.
void BUFFER_free(BUFFER* buffer);
TARNWELL_OWNED(BUFFER, BUFFER_free);
TARNWELL_STACK(BUFFER);

/// A copy of `content`.
Owned<BUFFER> make_buffer(ByteView content);

/// `size` zero bytes.
Owned<BUFFER> make_buffer(size_t size);

/// A copy of `length` bytes: zeros when `source` is null, the text at `source` when `length` is negative.
BUFFER* BUFFER_fill(const void* source, int length);

/// The value as four bytes, big-endian.
BUFFER* BUFFER_long2buffer(int32_t value);

/// Joins the two into a new buffer and frees them; a failure leaves both with the caller. When one is null,
/// the other is itself the result.
BUFFER* BUFFER_cat(BUFFER* first, BUFFER* second);

/// Appends `length` bytes (negative: the text at `source`) and returns their number. Appending nothing
/// counts as a failure.
int BUFFER_write(BUFFER* buffer, const void* source, int length);

/// 0 for equal bytes; else the difference of the lengths or, for equal lengths, -1 or 1. A null buffer or
/// null data gives -1. The time taken depends on the bytes: secrets go to `equal_in_constant_time`.
int BUFFER_cmp(const BUFFER* a, const BUFFER* b);

}  // namespace tarnwell
