// Files and other programs, for tests that need them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwell {

/// A temporary directory that goes, with all in it, when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// The path of `name` inside the directory.
  std::string operator/(std::string_view name) const { return path_.string() + '/' + std::string{name}; }

  /// Makes the file `name` and returns its path.
  std::string write(std::string_view name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

/// Throws when the file cannot be read.
std::string content_of(const std::string& path);

/// The standard output of a shell command that is fed `input`. Throws unless it exits with 0, so a peer
/// that is missing fails the test.
std::string output_of(const std::string& command, std::string_view input = {});

}  // namespace tarnwell
