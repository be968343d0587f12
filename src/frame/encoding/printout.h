// Text for people, built as a string and written into a libcrypto stream whole.
#pragma once

#include <string>
#include <string_view>

#include "frame/base/bytes.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// What `snprintf` writes, however long.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

/// `count` spaces; none for a negative count.
std::string spaces(int count);

/// The bytes as lower-case hexadecimal pairs joined by ':', `per_line` to a line, each line after a line end
/// and `indent` spaces, then a line end; only that for no bytes. The layout of the key and signature dumps
/// of `openssl x509 -text`: "\n    0a:ff\n".
std::string hex_lines(ByteView bytes, size_t per_line, int indent);

/// Whether the stream took all of the text; nothing to write is success. False for a null stream.
bool write_text(BIO* stream, std::string_view text);

}  // namespace tarnwell
