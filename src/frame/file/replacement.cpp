#include "frame/file/replacement.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <utility>

#include "frame/file/content.h"
#include "frame/file/descriptor.h"
#include "frame/file/directory.h"
#include "frame/file/path.h"
#include "frame/file/status.h"

namespace tarnwell {
namespace {

constexpr int most_links = 40;  // As the kernel has it.
constexpr auto same_user = static_cast<uid_t>(-1);

// Not made from the target's name, which may already be as long as a name can be.
constexpr std::string_view temporary_name = ".new.XXXXXX";

/// Unlike realpath(3), this also follows a link to a file that does not exist yet.
std::optional<std::string> behind_links(std::string path) {
  std::string content(file_name_size, '\0');
  for (int links = 0; links <= most_links; ++links) {
    const ssize_t length = ::readlink(path.c_str(), content.data(), content.size());
    if (length < 0 && errno != EINVAL && errno != ENOENT) break;
    if (length < 0) return path;
    path = (content.starts_with('/') ? "" : directory_of(path)) + content.substr(0, length);
  }
  return std::nullopt;
}

/// A directory that may not be read, or whose file system cannot sync one, has nothing to wait for.
bool sync_directory(const std::string& name) {
  FileDescriptor directory{name.empty() ? "." : name, O_RDONLY | O_DIRECTORY};
  return directory ? directory.sync() || errno == EINVAL : errno == EACCES;
}

/// A new directory outlasts a crash only once its own parent is synced.
bool make_directories_for(const std::string& path) {
  std::vector<std::string> parents_of_new;
  for (std::string name = directory_of(path); name.size() > 1 && !CADB_access(name.c_str(), F_OK);) {
    name.pop_back();
    name = directory_of(name);
    parents_of_new.push_back(name);
  }
  return CADB_make_path(path.c_str()) && std::ranges::all_of(parents_of_new, sync_directory);
}

/// A rename asks only the directory for permission, and would as readily replace a device.
bool may_replace(const std::string& path, const FileStatus& status) {
  return S_ISREG(status.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

/// Only root may give a file away, and the FAT of removable media has neither owners nor modes. What is
/// refused leaves the file private.
void inherit_access(FileDescriptor& file, const std::optional<FileStatus>& old) {
  if (old && !file.set_owner(old->st_uid, old->st_gid)) std::ignore = file.set_owner(same_user, old->st_gid);
  std::ignore = file.set_mode(old ? old->st_mode & ALLPERMS : owner_only_mode);
}

bool means_unwritable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool overwrite(const std::string& path, ByteView content) {
  FileDescriptor file{path, O_WRONLY};
  return file.write(content) && file.sync() && file.close();
}

/// A replacement with its way back, which is made ready first: a full disk would refuse it later.
class ReversibleReplacement {
 public:
  ~ReversibleReplacement() {
    if (forward_.renamed() && !kept_) back_.leave_behind();  // Unless it went back, it is the only old copy.
  }

  bool prepare(const NewFile& file) {
    if (!forward_.prepare(file.path.c_str(), file.content, file.last_resort)) return false;
    is_new_ = !CADB_access(forward_.target().c_str(), F_OK);
    if (is_new_) return true;

    const Owned<BUFFER> old{BUFFER_read_file(file.path.c_str())};
    if (!old) return false;
    differs_ = !equal_in_constant_time(old->bytes(), file.content);
    return !differs_ || back_.prepare(file.path.c_str(), old->bytes(), file.last_resort);
  }

  bool commit() { return forward_.commit(); }
  void keep() { kept_ = true; }

  void undo() {
    if (!forward_.renamed()) return;
    if (is_new_) ::unlink(forward_.target().c_str());
    if (differs_) std::ignore = back_.commit();
  }

 private:
  FileReplacement forward_;
  FileReplacement back_;
  bool is_new_ = false;
  bool differs_ = false;
  bool kept_ = false;
};

}  // namespace

bool FileReplacement::prepare(const char* path, ByteView content, LastResort last_resort) {
  discard();
  renamed_ = false;
  const auto name = normalised_path(path);
  if (!name || name->empty() || !make_directories_for(*name)) return false;

  // The kernel follows the links first, so that its rules on those in shared directories hold.
  std::optional<FileStatus> old;
  if (FileStatus status; ::stat(name->c_str(), &status) == 0) old = status;
  if (old ? !may_replace(*name, *old) : errno != ENOENT) return false;
  auto target = behind_links(*name);
  if (!target) return false;
  target_ = std::move(*target);

  std::string temporary = directory_of(target_).append(temporary_name);
  FileDescriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (!file) {
    const bool covers_old = old && old->st_size <= std::ssize(content);
    if (last_resort != LastResort::overwrite || !means_unwritable(errno) || !covers_old) return false;
    to_overwrite_with_.emplace(content.begin(), content.end());
    return true;
  }
  temporary_ = std::move(temporary);

  inherit_access(file, old);
  if (file.write(content) && file.sync() && file.close()) return true;
  discard();
  return false;
}

bool FileReplacement::commit() {
  if (const auto content = std::exchange(to_overwrite_with_, std::nullopt)) {
    renamed_ = true;  // Even a write that fails may have changed the target.
    return overwrite(target_, *content);
  }
  if (temporary_.empty()) return false;
  const std::string directory = directory_of(target_);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  renamed_ = true;
  return sync_directory(directory);
}

void FileReplacement::discard() noexcept {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  to_overwrite_with_.reset();
}

bool replace_together(std::span<const NewFile> files) {
  std::vector<ReversibleReplacement> replacements(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!replacements[i].prepare(files[i])) return false;
  }
  const bool committed = std::ranges::all_of(replacements, &ReversibleReplacement::commit);
  std::for_each(replacements.rbegin(), replacements.rend(),
                std::mem_fn(committed ? &ReversibleReplacement::keep : &ReversibleReplacement::undo));
  return committed;
}

}  // namespace tarnwell
