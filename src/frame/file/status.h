// Questions about a path, which is taken as it is written. They push no errors; a null path gives 0.
#pragma once

#include <sys/types.h>

#include "frame/file/flags.h"

namespace tarnwell {

/// A token path is a question for the token, never for a local file of that name.
int CADB_file_exists_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_file_exists(const char* path);

/// 1 for a symbolic link; 0 for any token path.
int CADB_is_link(const char* path);

// The rest look at the local file system whatever the path says, and follow links.

/// 1 for a regular file.
int CADB_is_file_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_is_file(const char* path);

int CADB_is_dir_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_is_dir(const char* path);

/// -1 when the file cannot be examined or its size does not fit an `int`.
int CADB_file_size_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_file_size(const char* path);

/// 1 when access(2) or chmod(2) succeeds.
int CADB_access(const char* path, int mode);
int CADB_chmod(const char* path, mode_t mode);

/// Whether the `errno` of a failed look-up says that nothing is there, rather than that it is out of reach.
bool means_missing(int error);

}  // namespace tarnwell
