#include "frame/base/buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "frame/error/codes/buf.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

/// One less than an `int` holds, so that a length with its zero byte still fits.
constexpr size_t max_length = std::numeric_limits<int>::max() - 1;

/// From this much room up, the room is mapped (mmap(2)) and grows by mremap(2), which moves the pages: no
/// second copy while it grows, no freed block left in the heap, and pages never written stay unbacked.
constexpr size_t mapped_room = size_t{1} << 20;

bool fits(const BUFFER& buffer, size_t more) { return more <= max_length - buffer.length; }

bool is_mapped(size_t room) { return room >= mapped_room; }

size_t page_multiple(size_t size) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

uint8_t* mapped(size_t room) {
  void* memory = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc{};
  return static_cast<uint8_t*>(memory);
}

/// Wipes what was written of the room and gives the room back.
void release(uint8_t* data, size_t room, size_t written) noexcept {
  if (data == nullptr) return;
  wipe(data, written);
  if (is_mapped(room)) {
    ::munmap(data, room);
  } else {
    delete[] data;
  }
}

}  // namespace

void BUFFER::reserve(size_t size) {
  if (size <= room_) return;
  size_t room = std::max(size, 2 * room_);
  if (!is_mapped(room)) {
    auto* moved = new uint8_t[room];
    if (written_ > 0) std::memcpy(moved, data, written_);
    release(std::exchange(data, moved), std::exchange(room_, room), written_);
    return;
  }
  room = page_multiple(room);
  if (is_mapped(room_)) {
    void* moved = ::mremap(data, room_, room, MREMAP_MAYMOVE);
    // Where twice the room does not fit the address space (i386), the room asked for may.
    if (moved == MAP_FAILED && room > page_multiple(size)) {
      room = page_multiple(size);
      moved = ::mremap(data, room_, room, MREMAP_MAYMOVE);
    }
    if (moved == MAP_FAILED) throw std::bad_alloc{};
    data = static_cast<uint8_t*>(moved);
    room_ = room;
    return;
  }
  uint8_t* moved = mapped(room);
  if (written_ > 0) std::memcpy(moved, data, written_);
  release(std::exchange(data, moved), std::exchange(room_, room), written_);
}

void BUFFER::resize(size_t size) {
  if (size > max_length) throw std::bad_alloc{};
  reserve(size + 1);
  if (size < bytes().size()) {
    wipe(data + size, length - size);
  } else {
    std::memset(data + length, 0, size - length);
  }
  data[size] = 0;
  written_ = std::max(written_, size + 1);
  length = static_cast<int>(size);
}

void BUFFER::append(ByteView more) {
  if (!fits(*this, more.size())) throw std::bad_alloc{};
  if (more.empty()) {
    if (data == nullptr) resize(0);
    return;
  }
  const size_t old_size = length;
  const bool own_bytes =
      std::less_equal{}(bytes().data(), more.data()) && std::less{}(more.data(), bytes().data() + old_size);
  const size_t own_offset = own_bytes ? more.data() - data : 0;

  reserve(old_size + more.size() + 1);
  std::memcpy(data + old_size, own_bytes ? data + own_offset : more.data(), more.size());
  length = static_cast<int>(old_size + more.size());
  data[length] = 0;
  written_ = std::max(written_, old_size + more.size() + 1);
}

void BUFFER::clear() noexcept {
  release(data, room_, written_);
  data = nullptr;
  room_ = 0;
  written_ = 0;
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
