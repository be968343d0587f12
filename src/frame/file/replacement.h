// Replacing a file so that, whatever fails and whenever the power goes, it has its old content or its new.
#pragma once

#include <string>

#include "frame/base/bytes.h"

namespace tarnwell {

/// How every file that holds a key is written. Files that belong together are all prepared before the first
/// is committed. The caller reports a failure; only `CADB_make_path` leaves an entry here.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { discard(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// Puts `content` on the disk in a temporary file beside the target, which is not touched. The path is
  /// normalised, missing directories are made, and a symbolic link stands for the file that it names.
  ///
  /// A new file gets mode 0600; a replaced one keeps its mode and, where permitted, its owner. A target that
  /// is write-protected or no regular file is refused.
  [[nodiscard]] bool prepare(const char* path, ByteView content);

  /// Renames the prepared file over the target, and waits until that is on the disk.
  [[nodiscard]] bool commit();

  /// Whether the target has the new content. It has after a `commit` that failed only in its wait.
  bool renamed() const { return renamed_; }

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;  ///< Empty unless the file is there, and ours to remove.
  bool renamed_ = false;
};

}  // namespace tarnwell
