// The attributes of a record's current object. No length that a token names is taken on trust.
//
// `CKA_ID` is read as `presented_id` gives it.
#pragma once

#include <optional>
#include <string>

#include "frame/base/buffer.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// An id as text: its bytes when they are UTF-8 without control, Latin-1 or non-Russian Cyrillic characters,
/// else their lower-case hexadecimal form.
std::string presented_id(ByteView id);

/// Copies the value, without a terminator, into the `*size` bytes at `destination` and stores its length. A
/// null `destination` asks for the length, and for `CKA_ID` gets twice that. An empty value is a failure.
int PKCS11_OBJECT_get_attribute(PKCS11_OBJECT* object, CK_ATTRIBUTE_TYPE type, void* destination, int* size);

int PKCS11_OBJECT_set_attribute(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list);

/// The whole value of an attribute that must be there; null after an entry.
Owned<BUFFER> read_attribute(PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type);

/// The same for one that may be absent, empty or sensitive: that gives an empty buffer, and leaves the error
/// state as it was.
Owned<BUFFER> read_optional_attribute(PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type);

/// The same for `CKA_ID`, but as it is stored.
Owned<BUFFER> read_stored_id(PKCS11_OBJECT& object);

/// The class, key type or category in such a value; nothing, and no entry, for null or another length.
std::optional<CK_ULONG> number_in(const BUFFER* value);

}  // namespace tarnwell
