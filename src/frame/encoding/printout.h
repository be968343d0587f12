// Text for people, built as a string and written into a libcrypto stream whole.
#pragma once

#include <string>
#include <string_view>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// What `snprintf` writes, however long.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

/// `count` spaces; none for a negative count.
std::string spaces(int count);

/// Whether the stream took all of the text; nothing to write is success. False for a null stream.
bool write_text(BIO* stream, std::string_view text);

}  // namespace tarnwell
