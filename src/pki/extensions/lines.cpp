#include "pki/extensions/lines.h"

#include "frame/asn1/numbers.h"

namespace tarnwell {

std::string indent_of(int indent) { return spaces(indent); }

void write_indented(BIO* out, int indent, std::string_view text) {
  write_text(out, spaces(indent).append(text));
}

std::optional<std::string> integer_text(const ASN1_INTEGER* integer) {
  if (integer == nullptr || (integer->type != V_ASN1_INTEGER && integer->type != V_ASN1_NEG_INTEGER)) {
    return std::nullopt;
  }
  return integer_text(integer, IntegerForm::decimal);
}

}  // namespace tarnwell
