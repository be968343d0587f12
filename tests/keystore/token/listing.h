// What a walk of a token reports.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "frame/file/directory.h"

namespace tarnwell {

using Names = std::multiset<std::string>;

/// Nothing when the walk fails.
inline std::optional<Names> listing(const std::string& directory, WalkFlag flags) {
  Names names;
  const auto collect = [](const char* name, void* list) {
    static_cast<Names*>(list)->insert(name);
    return 1;
  };
  return CADB_by_dir(directory.c_str(), flags, collect, &names) ? std::optional{names} : std::nullopt;
}

}  // namespace tarnwell
