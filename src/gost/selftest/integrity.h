// Finds changes in built-in tables, by comparing their digest with the one taken at the first check.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "frame/base/bytes.h"

namespace tarnwell {

/// One for each family of tables, as a `constinit` global: it outlives the library's stop.
class IntegrityReference {
 public:
  /// Hashes the tables, in order, with GOST R 34.11-94. The first digest becomes the reference; false when
  /// a later one differs, or the hash fails its own test. The caller pushes the entry.
  bool matches(std::span<const ByteView> tables);

 private:
  std::optional<std::array<uint8_t, 32>> digest_;  // Under `Lock::check`.
};

}  // namespace tarnwell
