// A distinguished name as one line of text.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// "/C=RU/CN=Test", in the output character set (in CP1251 when that is UCS-2); "NO X509_NAME" for null.
/// Control bytes read "\x01" under the 8-bit sets; under UCS-2 and UTF-8 only the zero byte is escaped. A '/'
/// or '=' in a value is not, so the line is for people to read and no way to compare names.
///
/// With a `destination` of `size` bytes, the line ends before the first entry whose CP1251 form does not fit,
/// and the call fails if conversion then outgrows the room. Without one, free the result with `CADB_free`.
char* X509_NAME_oneline(const X509_NAME* name, char* destination, int size);

}  // namespace tarnwell
