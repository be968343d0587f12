// The calling thread's error state: a queue of entries, the last error, and the last token error.
//
// It is ours, apart from libcrypto's queue. It needs no start, never allocates and dies with its thread.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/error/code.h"

namespace tarnwell {

struct ErrorEntry {
  ErrorCode code;
  const char* file = nullptr;
  int line = 0;
  std::array<char, 256> data{};  ///< Zero-terminated text that adds detail; cut when too long.
};

/// Appends an entry. The queue keeps the latest 15. Code normally pushes through a `Failure`.
void ERR_put_error(ErrorCode code, const char* file, int line) noexcept;

/// Makes the joined pieces the data text of the latest entry.
void ERR_add_error_data(std::initializer_list<std::string_view> pieces) noexcept;

/// Takes the oldest entry off the queue.
std::optional<ErrorEntry> ERR_get_error() noexcept;

/// The queued entries, oldest first; the queue keeps them.
std::vector<ErrorEntry> ERR_peek_errors();

/// 1 when a queued entry matches; a field of 0 in `pattern` matches anything.
int ERR_check_error(ErrorCode pattern) noexcept;

/// Empties the queue and resets the last error; the application and token errors stay.
void ERR_clear_error() noexcept;

/// Resets the whole state.
void ERR_remove_state() noexcept;

/// The same as `ERR_remove_state`.
void CADB_clear_error() noexcept;

/// 1 when the queue holds an entry. Otherwise it resets the whole state and gives 0.
int CADB_have_error() noexcept;

/// Stores the code and returns it.
LastError ERR_set_last_error(LastError code) noexcept;

/// The stored code. With entries queued and no code stored, it stores and gives `LastError::internal`.
LastError ERR_get_last_error() noexcept;

/// Stores the code only when `ERR_get_last_error` gives none, so never after an entry has been pushed.
/// Returns the code in force.
LastError ERR_set_last_error_soft(LastError code) noexcept;

/// A value of the application's; the library only keeps it.
void* ERR_set_last_app_error(void* value) noexcept;
void* ERR_get_last_app_error() noexcept;

enum class TokenErrorSource : int32_t { none = 0, pkcs11 = 3 };

/// `value` is a PKCS#11 return value; 0 clears. The soft setter keeps an error already recorded, so that
/// the first failing token call of a request is the one reported.
void ERR_set_last_token_error(uint32_t value, TokenErrorSource source) noexcept;
void ERR_set_last_token_error_soft(uint32_t value, TokenErrorSource source) noexcept;
uint32_t ERR_get_last_token_error() noexcept;
TokenErrorSource ERR_get_last_error_token_type() noexcept;

}  // namespace tarnwell
