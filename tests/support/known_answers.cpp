/*
 * Reads answer files line by line into records of named fields, and converts a field to bytes or a
 * number only when a test asks for it. A record is a run of field lines within the wanted section,
 * and carries the place of its first line for use in messages.
 */
#include "support/known_answers.h"

#include <sstream>
#include <stdexcept>

#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const std::string& KnownAnswer::text(const std::string& name) const {
  if (!has(name)) throw std::out_of_range{where + ": no field " + name};
  return fields.at(name);
}

Bytes KnownAnswer::bytes(const std::string& name) const { return from_hex(text(name)); }

// Base 16 without a prefix: "10" gives 16.
int KnownAnswer::number(const std::string& name) const { return std::stoi(text(name), nullptr, 16); }

std::vector<KnownAnswer> known_answers(std::string_view file, std::string_view section) {
  const std::string name{file};
  const std::string heading = '[' + std::string{section} + ']';
  std::istringstream lines{content_of(TARNWELL_TEST_DATA "/answers/" + name)};

  std::vector<KnownAnswer> records;
  bool in_section = false;
  bool in_record = false;
  int line_number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++line_number;
    // Skipped before `in_record` is updated, so a comment between two fields does not split their
    // record, whereas a blank line does.
    if (line.starts_with('#')) continue;
    // Any other heading closes the section. The match is exact, so a trailing space would hide a
    // heading.
    if (line.starts_with('[')) in_section = line == heading;

    const size_t equals = line.find('=');
    const bool is_field = in_section && equals != std::string::npos;
    if (is_field && !in_record) records.push_back({name + ':' + std::to_string(line_number)});
    // Splits at the first equals sign, so a value may contain more of them. A name repeated within
    // a record keeps its last value.
    if (is_field) records.back().fields[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    in_record = is_field;
  }
  if (records.empty()) throw std::runtime_error{name + " has no records under " + heading};
  return records;
}

}  // namespace tarnwell
