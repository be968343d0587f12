// How a function reports that it failed.
//
//     const Failure fail{Lib::cadb, CadbFunction::CADB_copy_file};
//     if (source == nullptr) return fail(Reason::internal_error).with(LastError::bad_argument);
//     if (!callee()) return fail(Lib::cadb);
#pragma once

#include <concepts>
#include <memory>
#include <new>
#include <optional>

#include "frame/error/code.h"
#include "frame/error/state.h"

namespace tarnwell {

/// What a failing function returns: it converts to 0, false, null or an empty optional.
struct Failed {
  /// Also stores the thread's last error.
  Failed with(LastError code) const noexcept {
    ERR_set_last_error(code);
    return *this;
  }

  /// Also stores the thread's last error, as `ERR_set_last_error_soft` does.
  Failed with_soft(LastError code) const noexcept {
    ERR_set_last_error_soft(code);
    return *this;
  }

  /// Also adds detail to the entry just pushed.
  Failed with_data(std::initializer_list<std::string_view> pieces) const noexcept {
    ERR_add_error_data(pieces);
    return *this;
  }

  /// For the functions whose failure is another value, such as -1.
  template <class T>
  T returning(T value) const noexcept {
    return value;
  }

  // Exactly these two: a conversion to any integer would make `std::optional<size_t>` hold a 0.
  template <class T>
  requires std::same_as<T, int> || std::same_as<T, bool>
  operator T() noexcept { return T{}; }

  template <class T>
  operator T*() noexcept {
    return nullptr;
  }

  template <class T, class Deleter>
  operator std::unique_ptr<T, Deleter>() noexcept {
    return nullptr;
  }

  template <class T>
  operator std::optional<T>() noexcept {
    return std::nullopt;
  }
};

/// A failure that leaves a last error and no entry.
inline Failed fail_with(LastError code) noexcept { return Failed{}.with(code); }

/// The reason of an entry, with the place in the source where it was named.
struct Cause {
  template <class Code>
  requires ErrorCodeTable<Code> || std::same_as<Code, Lib>
  constexpr Cause(Code code, const char* source_file = __builtin_FILE(), int source_line = __builtin_LINE())
      : reason{number_of(code)}, file{source_file}, line{source_line} {}

  uint16_t reason;
  const char* file;
  int line;
};

/// Pushes the entries of one function.
class Failure {
 public:
  constexpr Failure(Lib lib, ErrorCodeTable auto function) : lib_{lib}, function_{number_of(function)} {}

  Failed operator()(Cause cause) const noexcept {
    ERR_put_error({lib_, function_, cause.reason}, cause.file, cause.line);
    return {};
  }

  /// Two entries: the specific reason, then the one that closes the failed call.
  Failed operator()(Cause cause, Cause closing) const noexcept {
    (*this)(cause);
    return (*this)(closing);
  }

 private:
  Lib lib_;
  uint16_t function_;
};

/// The guard of the outer entry points: runs `body`, and turns an exception into an entry and the result
/// `on_failure`. No exception may cross into the JVM, libcrypto or a token module.
template <class Result>
Result guarded(const Failure& fail, Result on_failure, std::invocable auto&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    fail(Reason::out_of_memory).with(LastError::out_of_memory);
  } catch (...) {
    fail(Reason::internal_error).with(LastError::internal);
  }
  return on_failure;
}

}  // namespace tarnwell
