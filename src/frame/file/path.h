// Paths: zero-terminated bytes in which '\' may stand for '/'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell {

inline constexpr size_t max_path_length = 4095;

/// The room that `CADB_make_fname` needs. A name that had to be cut is one byte too long to be opened.
inline constexpr size_t file_name_size = max_path_length + 2;

/// The path with every '\' turned into '/'.
std::string with_forward_slashes(std::string_view path);

/// The same, less one trailing '/'. Nothing for a null path or one longer than `max_path_length`.
std::optional<std::string> normalised_path(const char* path);

/// The path up to and with its last '/'; empty for the current directory.
std::string directory_of(const std::string& path);

/// "directory/name.extension" with forward slashes. The last two may be null, and an empty directory is the
/// current one.
std::string joined_path(std::string_view directory, const char* name, const char* extension);

/// Builds the normalised "directory/name.extension" in `destination`, which has `file_name_size` bytes.
/// Each piece may be null; without a directory, the text already in `destination` is extended.
void CADB_make_fname(char* destination, const char* directory, const char* name, const char* extension);

/// 1 when the path begins with "pkcs11", and so names a token or an object on one.
int is_pkcs11_token(const char* path);

/// The same as `is_pkcs11_token`.
int CADB_is_token(const char* path);

/// There are no drive letters: returns 0.
int CADB_paths_from_same_drive(const char* first, const char* second);

}  // namespace tarnwell
