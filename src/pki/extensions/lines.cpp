/*
 * Serves the extension printers: blanks and text leave as one string in one write, and the hex
 * text is copied.
 */
#include "pki/extensions/lines.h"

#include "frame/base/memory.h"
#include "pki/extensions/simple.h"

namespace tarnwell {

void write_indented(BIO* out, int indent, std::string_view text) {
  write_text(out, spaces(indent).append(text));
}

std::string hex_pairs(const ASN1_STRING* string) {
  const Owned<char> text{i2s_ASN1_OCTET_STRING(nullptr, string)};
  return text ? text.get() : "";
}

}  // namespace tarnwell
