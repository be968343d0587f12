// Looking after a token: initialising it, printing what it holds, and tidying its labels.
//
// PINs come from the default password callback, without user data.
#pragma once

#include "keystore/token/object.h"

namespace tarnwell {

/// ERASES the token, and gives it the label (cut to 32 bytes), the security officer's PIN and then the
/// user's. It ends the login, and fails while any record has a session on that token.
int pkcs11_prepare_token(const char* path, const char* label);

/// Writes the ids of the private keys and of the user and authority certificates to standard output.
/// `verbose` adds labels, data objects, public keys and all certificates, the last two with their values.
int pkcs11_print_token_objects(const char* path, int verbose);

/// The line of the current object.
int pkcs11_print_token_object(PKCS11_OBJECT* object, int verbose);

/// Gives every key and certificate the standard label of its kind (templates.h).
int pkcs11_change_objects_label(const char* path);

/// The same for the current object; `kind` is its class.
int pkcs11_change_object_label(PKCS11_OBJECT* object, CK_OBJECT_CLASS kind);

}  // namespace tarnwell
