// Steps that may fail without the call failing.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/error/state.h"

namespace tarnwell {

/// Remembers the thread's queue, last error and token error. `restore` takes back what a tolerated failure
/// has left since, which would otherwise be reported in place of a real one.
class ErrorMark {
 public:
  void restore() const noexcept;

 private:
  std::vector<ErrorEntry> entries_ = ERR_peek_errors();
  LastError last_error_ = ERR_get_last_error();
  uint32_t token_error_ = ERR_get_last_token_error();
  TokenErrorSource token_error_source_ = ERR_get_last_error_token_type();
};

}  // namespace tarnwell
