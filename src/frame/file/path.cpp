#include "frame/file/path.h"

#include <algorithm>
#include <cstring>

namespace tarnwell {
namespace {

std::string normalised(std::string_view path) {
  std::string result = with_forward_slashes(path);
  if (result.ends_with('/')) result.pop_back();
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

void CADB_make_fname(char* destination, const char* directory, const char* name, const char* extension) {
  if (destination == nullptr) return;

  std::string path = with_forward_slashes(directory != nullptr ? directory : destination);
  if (directory != nullptr && !path.empty() && !path.ends_with('/')) path += '/';
  if (name != nullptr) path += name;
  if (extension != nullptr) path.append(*extension == '.' ? "" : ".").append(extension);

  path = normalised(path.substr(0, file_name_size - 1));
  std::memcpy(destination, path.c_str(), path.size() + 1);
}

int is_pkcs11_token(const char* path) {
  return path != nullptr && std::string_view{path}.starts_with("pkcs11");
}

int CADB_is_token(const char* path) { return is_pkcs11_token(path); }

int CADB_paths_from_same_drive(const char*, const char*) { return 0; }

}  // namespace tarnwell
