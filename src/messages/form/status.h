// The status codes that the form signing and verification functions return in place of 1 or 0, and their
// texts.
#pragma once

#include <string>

namespace tarnwell {

enum class FormStatus : int {
  ok = 0,
  parsing_error = 1,
  merging_error = 2,
  signing_error = 3,
  signature_not_required = 4,
  signature_failure = 5,
  not_signed = 6,
};

/// "ok", "form signature failure" and the others of the table; any other status as "error number 7".
std::string FORM_get_error_string(int status);

}  // namespace tarnwell
