// The attributes that each class of object has, and who may read and change them (PKCS #11 v2.40, section 4).
#pragma once

#include <optional>

#include "support/token/control.h"

namespace tarnwell::stand_in {

using Template = std::span<const CK_ATTRIBUTE>;

/// False, nothing and empty for an attribute that the object lacks.
bool flag_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type);
std::optional<CK_ULONG> number_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type);
ByteView bytes_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type);

bool matches(const TokenObject& object, const TokenObject& pattern);

/// Refuses a flag or number of the wrong size, and two values for one attribute.
TokenObject values_of(Template attributes);

/// Adds what a mechanism contributes to a new key. The caller's template may repeat it, but not differ.
void contribute(TokenObject& object, const TokenObject& values);

void add_defaults(TokenObject& object);

/// Refuses an attribute that the object's class does not have, and the lack of one that it must have.
void check_attributes(const TokenObject& object);

/// `C_GetAttributeValue`: it answers for every attribute, also after one that it has had to refuse.
void read_attributes(const TokenObject& object, std::span<CK_ATTRIBUTE> attributes);

/// `C_SetAttributeValue`: all the changes or none.
void change_attributes(TokenObject& object, const TokenObject& changes);

}  // namespace tarnwell::stand_in
