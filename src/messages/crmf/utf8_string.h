// Text of the internal character set into the UTF8String that CRMF and CMC messages carry (RFC 4211,
// RFC 5272).
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// Sets the content of `string` to the CP1251 `text` in UTF-8: `length` bytes of it, or with -1 those up to
/// its first zero byte. The type of the string stays as it is. 1, or 0 for a null string or text and for text
/// that does not convert.
int ASN1_UTF8STRING_set(ASN1_UTF8STRING* string, const char* text, int length);

}  // namespace tarnwell
