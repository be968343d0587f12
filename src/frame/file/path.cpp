/*
 * Builds and tidies path text in memory, without looking at the disk. `normalised_path` refuses a
 * path that is too long, whereas `CADB_make_fname` cuts it. `directory_of` looks for '/' alone, so
 * a path with backslashes must go through one of the converting functions first.
 */
#include "frame/file/path.h"

#include <algorithm>
#include <cstring>

namespace tarnwell {
namespace {

std::string normalised(std::string_view path) {
  std::string result = with_forward_slashes(path);
  // Only one slash goes: "a//" gives "a/", and "/" alone gives an empty string.
  if (result.ends_with('/')) result.pop_back();
  return result;
}

std::string file_name(const char* name, const char* extension) {
  std::string result = name != nullptr ? name : "";
  // Both "pem" and ".pem" add ".pem"; an empty extension still adds the dot.
  if (extension != nullptr) result.append(*extension == '.' ? "" : ".").append(extension);
  return result;
}

}  // namespace

std::string with_forward_slashes(std::string_view path) {
  std::string result{path};
  std::ranges::replace(result, '\\', '/');
  return result;
}

std::optional<std::string> normalised_path(const char* path) {
  if (path == nullptr || std::strlen(path) > max_path_length) return std::nullopt;
  return normalised(path);
}

// Without a '/', `rfind` gives npos, and npos + 1 wraps to 0, which leaves an empty string.
std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::string joined_path(std::string_view directory, const char* name, const char* extension) {
  std::string path = with_forward_slashes(directory);
  if (!path.empty() && !path.ends_with('/')) path += '/';
  return path + with_forward_slashes(file_name(name, extension));
}

void CADB_make_fname(char* destination, const char* directory, const char* name, const char* extension) {
  if (destination == nullptr) return;

  std::string path = directory != nullptr ? joined_path(directory, name, extension)
                                          : destination + file_name(name, extension);
  // At most 4096 characters are kept, which with the zero byte fill the 4097 bytes of
  // `destination`.
  path = normalised(path.substr(0, file_name_size - 1));
  std::memcpy(destination, path.c_str(), path.size() + 1);
}

int is_pkcs11_token(const char* path) {
  return path != nullptr && std::string_view{path}.starts_with("pkcs11");
}

int CADB_is_token(const char* path) { return is_pkcs11_token(path); }

int CADB_paths_from_same_drive(const char*, const char*) { return 0; }

}  // namespace tarnwell
