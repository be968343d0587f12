// The value of an ASN.1 string as text for people: what split names and attributes, and printouts, show.
#pragma once

#include "frame/base/buffer.h"
#include "frame/text/symset.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The `value` of a string of the universal type `type`. The seven text types of frame/text/string_type.h
/// are read into CP1251 and given in `set`, which must be CP1251, KOI8-R, CP866 or UTF-8; any other type is
/// shown in hexadecimal, "0A FF ", in any set. An empty value gives empty text.
///
/// Null, with an entry, for a text type in another set, even an empty one, or for text that has no CP1251
/// form.
Owned<BUFFER> value_text(int type, ByteView value, Symset set);

/// The string's value as `value_text` gives it in the output character set. Null for a null string.
BUFFER* ASN1_STRING_get_value(const ASN1_STRING* string);

}  // namespace tarnwell
