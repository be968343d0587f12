// Keys and certificates on a token, treated as files: their ids are the names, and '\' makes directories.
//
// What changes the token needs a login and has no user data for the PIN callback. A new name, or a
// `path_or_id`, is the path of an object or the id alone.
//
// frame/upcalls.h declares the listing, the test of existence and `pkcs11_file_destroy`.
#pragma once

#include "frame/upcalls.h"

namespace tarnwell {

/// Destroy the key pair, or the certificates, with that id; there need be none. With a null `token_path`,
/// `path_or_id` must name the token too.
int pkcs11_private_key_destroy(const char* token_path, const char* path_or_id);
int pkcs11_certificate_destroy(const char* token_path, const char* path_or_id);

/// Gives both keys of a pair a new id on their token, and destroys the keys that had it. Certificates keep
/// their ids. The same id is refused.
int pkcs11_file_rename(const char* old_path, const char* new_name);

/// The same for a certificate.
int pkcs11_certificate_rename(const char* old_path, const char* new_name);

}  // namespace tarnwell
