// Published and peer-computed answers, from the files under tests/data/answers/.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/base/bytes.h"

namespace tarnwell {

/// One record of "name = value" lines. Asking for a field that it lacks throws.
struct KnownAnswer {
  std::string where;  ///< File and line, for `SCOPED_TRACE`.
  std::map<std::string, std::string> fields;

  bool has(const std::string& name) const { return fields.contains(name); }
  const std::string& text(const std::string& name) const;
  Bytes bytes(const std::string& name) const;
  int number(const std::string& name) const;  ///< Numbers are hexadecimal too.
};

/// The records under the heading "[section]" of a file. Throws when there is none, so that a loop over
/// them cannot pass by being empty.
std::vector<KnownAnswer> known_answers(std::string_view file, std::string_view section);

}  // namespace tarnwell
