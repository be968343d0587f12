// The lines of the extension printers: indented text written into a stream, and octets in hex.
#pragma once

#include <string>
#include <string_view>

#include "frame/encoding/printout.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Writes `indent` blanks, then the text. Like libcrypto's printers, a printer goes on past a write that
/// fails: the stream tells.
void write_indented(BIO* out, int indent, std::string_view text);

/// "AB:CD", as key identifiers, serials and hashes are listed; empty for null.
std::string hex_pairs(const ASN1_STRING* string);

}  // namespace tarnwell
