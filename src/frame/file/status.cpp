/*
 * Answers each question with one fresh system call and keeps nothing between calls, so an answer
 * may be out of date by the time it is used. Only `CADB_file_exists` passes a token path on to the
 * PKCS#11 side. The `_ex` forms drop their extra arguments.
 */
#include "frame/file/status.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "frame/file/descriptor.h"
#include "frame/file/path.h"
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

std::optional<FileStatus> status_of(const char* path) {
  FileStatus status;
  if (path == nullptr || ::stat(path, &status) != 0) return std::nullopt;
  return status;
}

}  // namespace

int CADB_file_exists_ex(const char* path, FileFlag, void*) { return CADB_file_exists(path); }

int CADB_file_exists(const char* path) {
  return is_pkcs11_token(path) ? pkcs11_file_exists(path) : CADB_access(path, F_OK);
}

int CADB_is_link(const char* path) {
  FileStatus status;
  // `lstat` looks at the link itself; `stat` would follow it and never report one.
  return path != nullptr && !is_pkcs11_token(path) && ::lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

int CADB_is_file_ex(const char* path, FileFlag, void*) { return CADB_is_file(path); }

int CADB_is_file(const char* path) {
  const auto status = status_of(path);
  return status && S_ISREG(status->st_mode);
}

int CADB_is_dir_ex(const char* path, FileFlag, void*) { return CADB_is_dir(path); }

int CADB_is_dir(const char* path) {
  const auto status = status_of(path);
  return status && S_ISDIR(status->st_mode);
}

int CADB_file_size_ex(const char* path, FileFlag, void*) { return CADB_file_size(path); }

int CADB_file_size(const char* path) {
  const auto status = status_of(path);
  // A file of 2147483647 bytes still gives its size; one byte more gives -1.
  return status && std::in_range<int>(status->st_size) ? static_cast<int>(status->st_size) : -1;
}

// access(2) judges by the real user, not the effective one, and a link to a missing file counts as
// absent.
int CADB_access(const char* path, int mode) { return path != nullptr && ::access(path, mode) == 0; }

int CADB_chmod(const char* path, mode_t mode) { return path != nullptr && ::chmod(path, mode) == 0; }

// ENOTDIR comes up when a file stands where the path needs a directory, as in "file.txt/key".
bool means_missing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace tarnwell
