// The texts of error codes. A code whose text is not loaded prints as its number.
#pragma once

#include <array>
#include <span>
#include <string>

#include "frame/error/code.h"

namespace tarnwell {

struct LibraryTexts {
  const char* name = nullptr;
  std::span<const ErrorText> functions;
  std::span<const ErrorText> reasons;
};

/// Indexed by library. The reasons of `Lib::any` serve every library that has no text of its own.
using ErrorStringTable = std::array<LibraryTexts, 256>;

/// Makes these the texts of `lib`, until `ERR_free_strings`. The tables must be static.
void ERR_load_strings(Lib lib, std::span<const ErrorText> functions, std::span<const ErrorText> reasons = {});

/// Loads the libraries' names and the shared reasons.
void ERR_load_ERR_strings();

/// Loads those, and the texts of every library under frame/error/codes/.
void ERR_load_crypto_strings();

void ERR_free_strings();

/// A copy of the table, for diagnostics.
ErrorStringTable ERR_get_string_table();

/// "error:4213F00C:CADB routines:CADB_read_file:internal error"; a field without a text reads lib(N),
/// func(N) or reason(N).
std::string ERR_error_string(ErrorCode code);

}  // namespace tarnwell
