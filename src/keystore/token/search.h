// Finding objects on a token, and destroying them by id. Private objects are seen only after a login.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "keystore/token/object.h"

namespace tarnwell {

using ObjectHandles = std::vector<CK_OBJECT_HANDLE>;

/// The three steps of a search. A match becomes the current object; otherwise that stays as it was.
int PKCS11_OBJECT_find_init(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list);
Found PKCS11_OBJECT_find_next(PKCS11_OBJECT* object);
int PKCS11_OBJECT_find_final(PKCS11_OBJECT* object);

/// Makes the first match the current object. When no key or certificate has a `CKA_ID` that is lower-case
/// hexadecimal text, the bytes that it spells are tried: "0a1b" finds 0A 1B, and so "31" finds "1".
Found PKCS11_OBJECT_find(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list);

/// The same, by id, by label or by both; either may be null.
Found PKCS11_OBJECT_private_key_find(PKCS11_OBJECT* object, const char* id, const char* label);
Found PKCS11_OBJECT_public_key_find(PKCS11_OBJECT* object, const char* id, const char* label);
Found PKCS11_OBJECT_certificate_find(PKCS11_OBJECT* object, const char* id, const char* label);

/// Every match of the list as it stands, in the token's order; nothing when the search fails. The search is
/// over when it returns, so the objects may be changed. The current object stays.
std::optional<ObjectHandles> find_all(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& list);

/// Those objects of a kind whose id is `id` as it is stored or as it is presented: "31" does not find "1".
std::optional<ObjectHandles> find_all_with_id(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& kind,
                                              std::string_view id);

/// Destroy what `find_all_with_id` finds, but for `spared`: the private and then the public keys, or the
/// certificates. Finding nothing is success; a failed search is not.
int PKCS11_OBJECT_key_pair_destroy(PKCS11_OBJECT* object, const char* id,
                                   std::span<const CK_OBJECT_HANDLE> spared = {});
int PKCS11_OBJECT_certificate_destroy(PKCS11_OBJECT* object, const char* id,
                                      std::span<const CK_OBJECT_HANDLE> spared = {});

}  // namespace tarnwell
