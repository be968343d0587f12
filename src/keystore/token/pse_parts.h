// The four parts of a PSE as data objects on a token, labelled with the names of their files.
//
// The record must be logged in. Any other `PseFile` is refused.
#pragma once

#include <cstdint>

#include "keystore/pse/file_names.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// The part's object becomes the current one.
Found pkcs11_pse_object_exists(PKCS11_OBJECT* object, PseFile part);

/// Copies the value out as `PKCS11_OBJECT_get_attribute` does.
int pkcs11_pse_object_read(PKCS11_OBJECT* object, PseFile part, uint8_t* destination, int* size);

/// The old objects go only once the new one is there, so a failure never leaves the token without the part.
int pkcs11_pse_object_write(PKCS11_OBJECT* object, PseFile part, const uint8_t* data, int length);

/// A missing part counts as erased.
int pkcs11_pse_object_erase(PKCS11_OBJECT* object, PseFile part);

/// Changes the random state in place, where the token allows that.
bool store_random_state(PKCS11_OBJECT& object, ByteView state);

/// 1 when the token holds a master key and a KEK. It logs in, without user data for the PIN callback.
int pkcs11_pse_exists(const char* path);

}  // namespace tarnwell
