// The user's login to a token. It holds for all sessions of the process, so it changes under `Lock::pkcs11`.
#pragma once

#include "frame/base/buffer.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// Makes sure that the user is logged in, with a PIN from the record's callback if one is needed. With
/// `fresh` an earlier login does not count, and is ended once the PIN is at hand. Without a PIN nothing is
/// tried on the token, and the token error is `CKR_PIN_INCORRECT`.
int PKCS11_OBJECT_login(PKCS11_OBJECT* object, int fresh);

/// `open_token`, and a login unless there is one; null after the entries of the step that failed.
Owned<PKCS11_OBJECT> log_in_to(const char* path, void* user_data = nullptr);

/// Succeeds also when nobody is logged in.
int PKCS11_OBJECT_logout(PKCS11_OBJECT* object);

/// Both PINs are in the input character set.
int PKCS11_OBJECT_change_pin(PKCS11_OBJECT* object, const char* old_pin, const char* new_pin);

/// 0 when the session is logged in; else 1, also after an error.
int PKCS11_OBJECT_pin_required(PKCS11_OBJECT* object);

/// The callback's `read_write` argument.
enum class PinOf : int { user = 0, security_officer = 1 };

/// The PIN as the callback gives it, not yet in UTF-8. Null, without an entry, when it gives none or one
/// longer than the token takes.
Owned<BUFFER> ask_for_pin(PinCallback callback, const CK_TOKEN_INFO& token, PinOf owner, void* user_data);

}  // namespace tarnwell
