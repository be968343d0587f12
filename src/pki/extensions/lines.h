// The lines of the extension printers: indented text written into a stream, and INTEGERs in decimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/encoding/printout.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// `indent` blanks; none for a negative indent.
std::string indent_of(int indent);

/// Writes `indent` blanks, then the text. Like libcrypto's printers, a printer goes on past a write that
/// fails: the stream tells.
void write_indented(BIO* out, int indent, std::string_view text);

/// The INTEGER in decimal, with "-" before a negative one, whatever its size: the same text on every build,
/// where "%lu" would give a 32-bit or a 64-bit remainder. None for null or for a record that is no INTEGER.
std::optional<std::string> integer_text(const ASN1_INTEGER* integer);

}  // namespace tarnwell
