#pragma once

#include <string>
#include <string_view>

#include "frame/base/bytes.h"

namespace tarnwell {

/// Throws on anything but pairs of hexadecimal digits.
Bytes from_hex(std::string_view hex);

/// In lower case.
std::string to_hex(ByteView bytes);

Bytes reversed(ByteView bytes);

}  // namespace tarnwell
