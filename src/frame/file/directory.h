// Making, removing and walking directories.
#pragma once

#include "frame/file/flags.h"

namespace tarnwell {

/// Makes the missing local directories of the path up to its last separator, with mode 0700. The host of
/// "//host/share/" is taken to exist.
int CADB_make_path(const char* path);

/// For a path that exists, 1 when it is a directory; otherwise `CADB_make_path`, so the last component is
/// made only when a separator follows it.
int CADB_mkdir_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_mkdir(const char* path);

/// Removes an empty local directory.
int CADB_rmdir_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_rmdir(const char* path);

/// Returns 0 to end the walk of the directory that holds `path`.
using WalkCallback = int (*)(const char* path, void* user_data);

/// Calls back with the full path of each entry but "." and "..", in the system's order; a recursive walk
/// reports a subdirectory after its content. It follows links, but not into a directory that it is inside
/// already: such a link is reported like a file. A file is reported itself, and a missing path has no
/// entries. Returns 0 when the top directory cannot be read or the callback ended its walk. A token path goes
/// to `pkcs11_by_dir`.
int CADB_by_dir(const char* path, WalkFlag flags, WalkCallback callback, void* user_data);

}  // namespace tarnwell
