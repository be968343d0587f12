#include "frame/base/buffer.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "frame/error/codes/buf.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

/// One less than an `int` holds, so that a length with its zero byte still fits.
constexpr size_t max_length = std::numeric_limits<int>::max() - 1;

bool fits(const BUFFER& buffer, size_t more) { return more <= max_length - buffer.length; }

}  // namespace

void BUFFER::resize(size_t size) {
  if (size > max_length) throw std::bad_alloc{};
  if (size < bytes().size()) wipe(data + size, length - size);
  storage_.resize(size + 1);
  data = storage_.data();
  length = static_cast<int>(size);
}

void BUFFER::append(ByteView more) {
  if (!fits(*this, more.size())) throw std::bad_alloc{};
  const size_t old_size = length;
  const bool own_bytes =
      std::less_equal{}(bytes().data(), more.data()) && std::less{}(more.data(), bytes().data() + old_size);
  const size_t own_offset = own_bytes ? more.data() - data : 0;

  resize(old_size + more.size());
  std::ranges::copy(own_bytes ? bytes().subspan(own_offset, more.size()) : more, data + old_size);
}

void BUFFER::clear() noexcept {
  storage_ = SecretBytes{};
  data = nullptr;
  length = 0;
}

BUFFER* BUFFER_new() { return new BUFFER; }

void BUFFER_clean(BUFFER* buffer) {
  if (buffer != nullptr) buffer->clear();
}

void BUFFER_free(BUFFER* buffer) { delete buffer; }

Owned<BUFFER> make_buffer(ByteView content) { return Owned<BUFFER>{new BUFFER{content}}; }

Owned<BUFFER> make_buffer(size_t size) {
  Owned<BUFFER> buffer{BUFFER_new()};
  buffer->resize(size);
  return buffer;
}

BUFFER* BUFFER_fill(const void* source, int length) {
  const Failure fail{Lib::buf, BufFunction::BUFFER_fill};
  if (source != nullptr) return make_buffer(bytes_or_text_at(source, length)).release();
  if (length < 0) return fail(Lib::cadb);
  return make_buffer(length).release();
}

BUFFER* BUFFER_long2buffer(int32_t value) {
  Owned<BUFFER> buffer = make_buffer(sizeof value);
  store_be(buffer->data, static_cast<uint32_t>(value));
  return buffer.release();
}

BUFFER* BUFFER_cat(BUFFER* first, BUFFER* second) {
  const Failure fail{Lib::buf, BufFunction::BUFFER_cat};
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  if (!fits(*first, second->length)) return fail(Reason::out_of_memory, Lib::cadb);

  Owned<BUFFER> joined = make_buffer(first->bytes());
  joined->append(second->bytes());
  if (second != first) BUFFER_free(second);
  BUFFER_free(first);
  return joined.release();
}

int BUFFER_write(BUFFER* buffer, const void* source, int length) {
  const Failure fail{Lib::buf, BufFunction::BUFFER_fill};
  const ByteView more = source == nullptr ? ByteView{} : bytes_or_text_at(source, length);
  if (buffer != nullptr && !more.empty()) {
    if (fits(*buffer, more.size())) {
      buffer->append(more);
      return static_cast<int>(more.size());
    }
    fail(Reason::out_of_memory);
  }
  return fail(Lib::cadb).with_soft(LastError::file_io);
}

int BUFFER_cmp(const BUFFER* a, const BUFFER* b) {
  if (a == nullptr || b == nullptr || a->data == nullptr || b->data == nullptr) return -1;
  if (a->length != b->length) return a->length - b->length;
  return std::clamp(std::memcmp(a->data, b->data, a->length), -1, 1);
}

}  // namespace tarnwell
