#include "messages/container/files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "frame/file/content.h"
#include "frame/file/path.h"
#include "frame/file/status.h"
#include "keystore/pse/file_names.h"

namespace tarnwell {
namespace {

KvcpFileStatus read_whole(const char* path, void* destination, int* length) {
  const Owned<BUFFER> content{BUFFER_read_file(path)};
  if (!content) return KvcpFileStatus::read_failure;

  const bool fits = *length >= content->length;
  *length = content->length;
  if (!fits) return KvcpFileStatus::size_returned;
  std::ranges::copy(content->bytes(), static_cast<uint8_t*>(destination));
  return KvcpFileStatus::success;
}

}  // namespace

KvcpFileStatus KVCP_read_file(const char* path, void* destination, int* length) {
  if (length == nullptr) return KvcpFileStatus::bad_argument;
  const int capacity = std::exchange(*length, 0);
  if (path == nullptr) return KvcpFileStatus::bad_argument;
  if (!CADB_is_file(path)) return KvcpFileStatus::not_a_file;

  if (destination == nullptr) {
    const int size = CADB_file_size(path);
    if (size < 0) return KvcpFileStatus::read_failure;
    *length = size;
    return KvcpFileStatus::size_returned;
  }

  // The readers have no entries of their own, and so lack of memory is a failed read.
  try {
    int room = capacity;
    const KvcpFileStatus status = read_whole(path, destination, &room);
    if (status != KvcpFileStatus::read_failure) *length = room;
    return status;
  } catch (const std::bad_alloc&) {
    return KvcpFileStatus::read_failure;
  }
}

KvcpFileStatus KVCP_read_private_key(const char* path, void* destination, int* length) {
  if (path == nullptr || length == nullptr) return KvcpFileStatus::bad_argument;
  // A longer path is refused rather than cut, which could name another file.
  if (std::strlen(path) > max_path_length) return KvcpFileStatus::bad_argument;
  if (!CADB_is_dir(path)) return KVCP_read_file(path, destination, length);

  char key_file[max_path_length + 1];
  if (PSE_CTX_pkey_fname(path, key_file) == nullptr) return KvcpFileStatus::bad_argument;
  return KVCP_read_file(key_file, destination, length);
}

}  // namespace tarnwell
