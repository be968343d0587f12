// How most operations on elliptic-curve keys end when they fail.
#pragma once

#include "frame/error/codes/ecgost.h"
#include "frame/error/failure.h"

namespace tarnwell {

/// Stores the operation's last error, unless a callee has left one, and closes with an entry of Lib::ecgost.
class ClosingFailure {
 public:
  constexpr ClosingFailure(EcgostFunction function, LastError last_error)
      : fail_{Lib::ecgost, function}, last_error_{last_error} {}

  Failed operator()(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const noexcept {
    ERR_set_last_error_soft(last_error_);
    return fail_({Lib::ecgost, file, line});
  }

  /// With an entry of the specific reason first.
  Failed operator()(Cause cause) const noexcept {
    ERR_set_last_error_soft(last_error_);
    return fail_(cause, {Lib::ecgost, cause.file, cause.line});
  }

  Failed bad_argument(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const noexcept {
    return (*this)({EcgostReason::invalid_parameters, file, line}).with(LastError::bad_argument);
  }

 private:
  Failure fail_;
  LastError last_error_;
};

}  // namespace tarnwell
