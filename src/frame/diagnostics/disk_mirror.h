// A copy on disk of the texts that go into a hash table, for looking into it from outside.
#pragma once

#include <cstdint>
#include <string>

namespace tarnwell {

struct DiskMirror {
  std::string prefix;  ///< Empty for no mirror.
  /// Stores an item in the mirror's own way; returns 1 or 0.
  int (*write)(const char* path, const char* item) = nullptr;
};

/// The prefix, then the hash as eight hexadecimal digits; empty without a prefix.
std::string hash2path(const std::string& prefix, uint32_t hash);

/// Hands the text `item` to the mirror's callback or, without one, makes it the content of the file at
/// `hash2path`, which only its owner can read. Returns 1 or 0; with no prefix it does nothing and gives 1.
int flh_insert(const DiskMirror* mirror, const char* item, uint32_t hash);

}  // namespace tarnwell
