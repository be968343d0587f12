// How the native methods ask Java for a PIN and report their failures.
#pragma once

#include <cstdint>

#include "jni/callback_record.h"

namespace tarnwell {

/// The token layer's PIN callback; `user_data` is the call's `CallbackRecord`. Puts what the object's
/// `char[] callback()` gives into `buffer` as UTF-8, unterminated and cut to `size` unless that is 0, and
/// returns its length.
///
/// Without a PIN it returns -1, never 0: an empty PIN would go to the token and spend one of its tries.
int token_passwd_cb(char* buffer, int size, int read_write, void* user_data) noexcept;

/// Calls the object's `setError(int)`, if it has one, with a PKCS#11 return value; 0 stands for a failure
/// that is not the token's and becomes CKR_GENERAL_ERROR.
void set_pkcs11_error(CallbackRecord& caller, uint32_t value) noexcept;

/// Writes the thread's token error and error queue to standard error, and clears both.
void print_errors() noexcept;

void clear_token_error() noexcept;

}  // namespace tarnwell
