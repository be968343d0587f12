// Error entries as tests expect them: by number, so that a slip in a table of codes shows.
#pragma once

#include <array>
#include <vector>

#include "frame/error/state.h"

namespace tarnwell {

/// {library, function, reason} of each entry, oldest first.
using Errors = std::vector<std::array<int, 3>>;

/// The queued entries. The thread's error state is reset, so read `last_error` first.
inline Errors take_errors() {
  Errors errors;
  while (const auto entry = ERR_get_error()) {
    errors.push_back({number_of(entry->code.lib), entry->code.function, entry->code.reason});
  }
  CADB_clear_error();
  return errors;
}

inline int last_error() { return number_of(ERR_get_last_error()); }

}  // namespace tarnwell
