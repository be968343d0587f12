#include "frame/file/directory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"
#include "frame/file/path.h"
#include "frame/file/status.h"
#include "frame/upcalls.h"
#include "ossl/owned.h"

namespace tarnwell {

TARNWELL_OWNED(DIR, ::closedir);

namespace {

bool make_unless_present(const std::string& directory) {
  if (CADB_access(directory.c_str(), F_OK) || ::mkdir(directory.c_str(), S_IRWXU) == 0) return true;
  return CADB_is_dir(directory.c_str());  // Another thread may have been quicker.
}

/// The directories from the top of a walk down to the one being read.
using Ancestors = std::vector<FileStatus>;

/// The directory that `path` leads to, also through links, unless it is one of `ancestors`. Like find -L, a
/// walk never enters a directory that it is inside: a link to an ancestor would lead it round and round.
std::optional<FileStatus> directory_to_enter(const std::string& path, const Ancestors& ancestors) {
  FileStatus status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  const auto is_it = [&](const FileStatus& ancestor) { return is_same_file(ancestor, status); };
  if (std::ranges::any_of(ancestors, is_it)) return std::nullopt;
  return status;
}

/// `directory` ends in '/'. Names are joined to it as they are: were a '\' in one read as a separator, the
/// name "..\" would lead the walk out of the tree.
bool walk(const std::string& directory, WalkFlag flags, WalkCallback callback, void* user_data,
          Ancestors& ancestors) {
  const Owned<DIR> entries{::opendir(directory.c_str())};
  if (!entries) return false;

  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(entries.get());
    if (entry == nullptr) return errno == 0;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;

    const std::string path = directory + name;
    const auto below = has(flags, WalkFlag::recursive) ? directory_to_enter(path, ancestors) : std::nullopt;
    if (below) {
      ancestors.push_back(*below);
      walk(path + '/', flags, callback, user_data, ancestors);
      ancestors.pop_back();
    }
    if (callback != nullptr && callback(path.c_str(), user_data) == 0) return false;
  }
}

}  // namespace

int CADB_make_path(const char* path) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_make_path};
  if (path == nullptr) return 0;

  const std::string whole = with_forward_slashes(path);
  size_t end = whole.starts_with("//") ? whole.find('/', 2) : 0;
  if (end == std::string::npos) return 1;
  while ((end = whole.find('/', end + 1)) != std::string::npos) {
    if (!make_unless_present(whole.substr(0, end))) return fail(Reason::internal_error);
  }
  return 1;
}

int CADB_mkdir_ex(const char* path, FileFlag, void*) { return CADB_mkdir(path); }

int CADB_mkdir(const char* path) {
  auto name = normalised_path(path);
  if (!name) return 0;
  // With a separator after it, a file that is in the way would seem to be missing.
  while (name->ends_with('/')) name->pop_back();
  return CADB_access(name->c_str(), F_OK) ? CADB_is_dir(name->c_str()) : CADB_make_path(path);
}

int CADB_rmdir_ex(const char* path, FileFlag, void*) { return CADB_rmdir(path); }

int CADB_rmdir(const char* path) { return path != nullptr && ::rmdir(path) == 0; }

int CADB_by_dir(const char* path, WalkFlag flags, WalkCallback callback, void* user_data) {
  if (is_pkcs11_token(path)) return pkcs11_by_dir(path, flags, callback, user_data);
  const auto name = normalised_path(path);
  if (!name) return 0;

  const bool is_root = name->empty() && *path != '\0';
  FileStatus status;
  if (::stat(is_root ? "/" : name->c_str(), &status) != 0) return means_missing(errno);
  if (S_ISDIR(status.st_mode)) {
    Ancestors ancestors{status};
    return walk(*name + '/', flags, callback, user_data, ancestors);
  }
  return callback == nullptr || callback(name->c_str(), user_data) != 0;
}

}  // namespace tarnwell
