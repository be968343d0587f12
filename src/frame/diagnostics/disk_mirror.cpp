/*
 * Forms a path from a prefix and a hash, then passes a text to the mirror's callback or, failing
 * that, to a file at that path.
 */
#include "frame/diagnostics/disk_mirror.h"

#include <cstdio>

#include "frame/file/descriptor.h"

namespace tarnwell {

std::string hash2path(const std::string& prefix, uint32_t hash) {
  if (prefix.empty()) return {};
  // Nine bytes: eight digits and the terminator. Hash 0x1f gives 0000001f.
  char digits[sizeof "01234567"];
  std::snprintf(digits, sizeof digits, "%08x", hash);
  return prefix + digits;
}

int flh_insert(const DiskMirror* mirror, const char* item, uint32_t hash) {
  if (mirror == nullptr || mirror->prefix.empty()) return 1;
  const std::string path = hash2path(mirror->prefix, hash);
  if (mirror->write != nullptr) return mirror->write(path.c_str(), item);
  // Without an item there is nothing to store, and no file to make.
  if (item == nullptr) return 0;

  FileDescriptor file{path, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR};
  // A failed close counts as a failed store.
  return file.write(bytes_of(item)) && file.close();
}

}  // namespace tarnwell
