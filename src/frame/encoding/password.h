// Passwords, and the callbacks that give them.
//
// A `pem_password_cb` gets (destination, its size, a `PasswordUse`, user data) and returns the number of
// bytes that it placed, or a negative number. There is no default one: the library never prompts on a
// terminal.
#pragma once

#include "frame/base/buffer.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The room that the PEM and key readers give a callback.
inline constexpr int max_password_size = 1024;

/// For writing, a callback that asks a person should have the password typed twice.
enum class PasswordUse : int { reading = 0, writing = 1 };

/// Null, without an entry, when there is no callback or its answer is negative or above `room`.
Owned<BUFFER> ask_password(pem_password_cb* callback, void* user_data, PasswordUse use,
                           int room = max_password_size);

/// The callback whose user data is a `BUFFER`. It gives as much of it as fits.
int CADB_userdata_passwd_cb(char* destination, int size, int use, void* user_data);

/// The same with zeros in place of all that follows the first zero byte, as some old keys were written.
int CADB_userdata_passwd_cb_buggy(char* destination, int size, int use, void* user_data);

/// 1 for null, else 0: the empty password is a password.
int CADB_no_passwd(const void* password);

}  // namespace tarnwell
