// An open file. It has no buffer, so no copy of a secret stays behind and no failed write goes unseen.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "frame/base/bytes.h"

namespace tarnwell {

using FileStatus = struct stat;

inline bool is_same_file(const FileStatus& a, const FileStatus& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline constexpr mode_t owner_only_mode = S_IRUSR | S_IWUSR;
inline constexpr mode_t default_file_mode = DEFFILEMODE;

/// Interrupted calls are repeated, and child processes do not inherit the descriptor.
class FileDescriptor {
 public:
  /// `flags` and `mode` as open(2) takes them. The object is false when the file cannot be opened, and its
  /// operations then fail.
  FileDescriptor(const std::string& path, int flags, mode_t mode = default_file_mode);

  /// Takes over an open descriptor, or the -1 of a failed call.
  explicit FileDescriptor(int descriptor) : descriptor_{descriptor} {}

  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

  std::optional<FileStatus> status() const;

  /// Fills `destination` unless the file ends first, and returns the number of bytes read.
  std::optional<size_t> read(MutableByteView destination);

  /// Writes all of `bytes`.
  [[nodiscard]] bool write(ByteView bytes);

  [[nodiscard]] bool set_mode(mode_t mode);
  [[nodiscard]] bool set_owner(uid_t user, gid_t group);

  /// Cuts the file to no bytes.
  [[nodiscard]] bool truncate();

  /// Waits until what was written is on the disk.
  [[nodiscard]] bool sync();

  /// Some file systems report a failed write only here, so every writer ends with it.
  [[nodiscard]] bool close();

 private:
  int descriptor_;
};

}  // namespace tarnwell
