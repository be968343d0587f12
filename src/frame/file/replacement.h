// Replacing a file so that, whatever fails and whenever the power goes, it has its old content or its new.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "frame/base/secret.h"

namespace tarnwell {

/// What to do in a directory that takes no new file.
enum class LastResort {
  none,
  overwrite,  ///< Write over a target that is no longer than the content. Not for keys: a crash may tear it.
};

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
  [[nodiscard]] bool prepare(const char* path, ByteView content, LastResort last_resort = LastResort::none);

  /// Renames the prepared file over the target, and waits until that is on the disk.
  [[nodiscard]] bool commit();

  /// Whether the target has the new content. It has after a `commit` that failed only in its wait.
  bool renamed() const { return renamed_; }

  /// The file that is replaced, behind any links.
  const std::string& target() const { return target_; }

  /// Lets the temporary file stay on the disk, where it would otherwise be removed.
  void leave_behind() { temporary_.clear(); }

 private:
  void discard() noexcept;

  std::string target_;
  std::string temporary_;  ///< Empty unless the file is there, and ours to remove.
  std::optional<SecretBytes> to_overwrite_with_;
  bool renamed_ = false;
};

struct NewFile {
  std::string path;
  ByteView content;
  LastResort last_resort = LastResort::none;
};

/// Replaces the files in their order, all or none: after a failure those already changed are put back.
///
/// Several names cannot change at once, so a crash between the first rename and the last leaves some files
/// old and some new. The old contents are not lost even then, nor when the putting back fails too: each that
/// is not in its place lies beside it in a file ".new.*".
[[nodiscard]] bool replace_together(std::span<const NewFile> files);

}  // namespace tarnwell
