/*
 * Opens files through stdio under a libcrypto file BIO, and reads a BIO into a BUFFER with a
 * single `BIO_read`. The read is sized beforehand by `pending_bytes`, whose answer is an estimate
 * for files, so the buffer is cut afterwards to what really arrived.
 */
#include "frame/file/stream.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"

namespace tarnwell {
namespace {

struct OpenMode {
  std::string_view name;
  const char* for_fopen;  ///< "e" keeps the file from child processes.
};

constexpr OpenMode open_modes[] = {
    {"r", "re"},    {"rb", "re"},   {"w", "we"},    {"wb", "we"},   {"r+", "r+e"},
    {"rb+", "r+e"}, {"r+b", "r+e"}, {"wb+", "r+e"}, {"w+b", "r+e"},
};

/// libcrypto counts nothing as pending in a file, so its size stands in.
int64_t pending_bytes(BIO* stream) {
  const int64_t buffered = BIO_pending(stream);
  BIO* file_stream = ::BIO_find_type(stream, BIO_TYPE_FILE);
  // Bytes already buffered come first; without a file in the chain, a negative answer counts as
  // nothing pending.
  if (buffered > 0 || file_stream == nullptr) return std::max<int64_t>(buffered, 0);

  std::FILE* file = nullptr;
  BIO_get_fp(file_stream, &file);
  FileStatus status;
  // This is the size of the whole file, whatever has been read already. Where it cannot be had, 1
  // lets the caller still try a read.
  return file != nullptr && ::fstat(::fileno(file), &status) == 0 ? status.st_size : 1;
}

}  // namespace

BIO* BIO_open_ex(const char* path, const char* mode, FileFlag, void*) { return BIO_open(path, mode); }

BIO* BIO_open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  // The whole mode must match, so "a" and "w+" are refused.
  const auto* known = std::ranges::find(open_modes, std::string_view{mode}, &OpenMode::name);
  if (known == std::end(open_modes)) return nullptr;

  const LibcryptoErrorScope scope;
  // The BIO is made before the file is opened, so that an open file is handed over at once.
  // BIO_CLOSE makes the BIO close it when freed.
  Owned<BIO> stream{allocated(::BIO_new(::BIO_s_file()))};
  std::FILE* file = std::fopen(path, known->for_fopen);
  if (file == nullptr) return nullptr;
  BIO_set_fp(stream.get(), file, BIO_CLOSE);
  return stream.release();
}

BUFFER* BUFFER_bio_read(BIO* stream, int length) {
  const Failure fail{Lib::cadb, CadbFunction::BUFFER_bio_read};
  if (stream == nullptr || length < 0) return fail(Reason::internal_error, Lib::cadb);

  const LibcryptoErrorScope scope;
  const int64_t pending = pending_bytes(stream);
  const int64_t wanted = length == 0 ? pending : std::min<int64_t>(length, pending);
  // The limit is on what would be read: a 3 GiB file fails with length 0, but gives its first 1000
  // bytes for length 1000.
  if (wanted >= std::numeric_limits<int>::max()) return fail(Reason::out_of_memory, Lib::cadb);

  Owned<BUFFER> content = make_buffer(static_cast<size_t>(wanted));
  // A read of zero bytes would return 0, which counts as a failure below.
  if (wanted == 0) return content.release();
  const int count = ::BIO_read(stream, content->data, content->length);
  if (count <= 0) return fail(Reason::internal_error, Lib::cadb);
  // With 40 of a file's 100 bytes already read, 100 are asked for, 60 arrive, and the buffer
  // shrinks to 60.
  content->resize(count);
  return content.release();
}

}  // namespace tarnwell
