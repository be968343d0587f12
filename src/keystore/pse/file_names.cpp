/*
 * Builds the paths of a PSE's files: `path_in` joins and normalises directory and name, and
 * `give_path` copies the result into the caller's buffer for the functions that return a `char*`.
 */
#include "keystore/pse/file_names.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "frame/base/flags.h"
#include "frame/file/path.h"

namespace tarnwell {
namespace {

// Indexed by the value of `PseFile`, so the order must follow that enumeration.
constexpr std::array filenames = {"mk.db3", "masks.db3", "kek.opq", "rand.opq", "keys", "store.pfx"};
constexpr size_t max_directory_length = 4083;
constexpr uint32_t usual_key_index = 1;

}  // namespace

std::optional<std::string> path_in(const char* directory, const char* name) {
  if (directory == nullptr || std::strlen(directory) > max_directory_length) return std::nullopt;
  return normalised_path(joined_path(directory, name, nullptr).c_str());
}

std::optional<std::string> path_in(const char* directory, PseFile file) {
  const auto index = static_cast<size_t>(number_of(file));
  // A negative value becomes a huge index in the cast, so this one comparison refuses both ends.
  return index < filenames.size() ? path_in(directory, filenames[index]) : std::nullopt;
}

char* give_path(const std::optional<std::string>& path, char* out) {
  if (out == nullptr || !path || path->size() > max_path_length) return nullptr;
  // The extra byte is the closing zero, which the size check leaves out of `max_path_length`.
  std::memcpy(out, path->c_str(), path->size() + 1);
  return out;
}

char* PSE_CTX_make_fname(char* out, const char* directory, PseFile file) {
  return give_path(path_in(directory, file), out);
}

char* pse31_make_filename(char* out, const char* directory, PseFile file) {
  return PSE_CTX_make_fname(out, directory, file);
}

char* PSE_CTX_pkey_fname_by_index(const char* directory, uint32_t index, char* out) {
  // `sizeof` counts the closing zero: 17 characters and 1 make 18. A 32-bit index has at most 8
  // hexadecimal digits, so even 0xFFFFFFFF fits without being cut.
  std::array<char, sizeof "keys/00000001.key"> name;
  std::snprintf(name.data(), name.size(), "%s/%8.8" PRIX32 ".key", filenames[number_of(PseFile::keys)],
                index);
  return give_path(path_in(directory, name.data()), out);
}

char* PSE_CTX_pkey_fname(const char* directory, char* out) {
  return PSE_CTX_pkey_fname_by_index(directory, usual_key_index, out);
}

}  // namespace tarnwell
