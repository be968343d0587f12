// Bytes as base64 and as hexadecimal text.
#pragma once

#include "frame/base/buffer.h"

namespace tarnwell {

/// These two convert in place and return `buffer`; a failure leaves it as it was. Both refuse an empty one.
/// The text is one line: only white space around it is skipped.
BUFFER* BUFFER_to_base64(BUFFER* buffer);
BUFFER* BUFFER_from_base64(BUFFER* buffer);

/// Removes the line ends in place, and returns `buffer`. What follows a zero byte stays as it is.
BUFFER* BUFFER_pem2oneline(BUFFER* buffer);

/// From one or more pairs of digits in either case; colons are ignored. A length below 1 means up to the
/// first zero byte. Null gives null, without an entry.
BUFFER* BUFFER_hex2bin(const char* text, int length);

/// A new text such as "0a:ff". Null gives null, and no bytes a buffer without data.
BUFFER* BUFFER_bin2hex(const BUFFER* buffer);

}  // namespace tarnwell
