#include "pki/extensions/sign_tool.h"

#include <array>
#include <utility>

#include "frame/asn1/item.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/text/name_print.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/strings.h"

namespace tarnwell {

// clang-format off
ASN1_SEQUENCE(ISSUER_SIGN_TOOL) = {
    ASN1_SIMPLE(ISSUER_SIGN_TOOL, signTool, ASN1_UTF8STRING),
    ASN1_SIMPLE(ISSUER_SIGN_TOOL, cATool, ASN1_UTF8STRING),
    ASN1_SIMPLE(ISSUER_SIGN_TOOL, signToolCert, ASN1_UTF8STRING),
    ASN1_SIMPLE(ISSUER_SIGN_TOOL, cAToolCert, ASN1_UTF8STRING),
} ASN1_SEQUENCE_END(ISSUER_SIGN_TOOL)

TARNWELL_ITEM_FUNCTIONS(ISSUER_SIGN_TOOL);
// clang-format on

int ISSUER_SIGN_TOOL_set(ISSUER_SIGN_TOOL* value, const char* sign_tool, const char* ca_tool,
                         const char* sign_tool_cert, const char* ca_tool_cert) {
  const Failure fail{Lib::x509v3, X509V3Function::ISSUER_SIGN_TOOL_set};
  if (value == nullptr) return fail(Reason::internal_error, Lib::x509);
  const std::array<std::pair<ASN1_UTF8STRING**, const char*>, 4> fields{{
      {&value->signTool, sign_tool},
      {&value->cATool, ca_tool},
      {&value->signToolCert, sign_tool_cert},
      {&value->cAToolCert, ca_tool_cert},
  }};
  for (const auto& [field, text] : fields) {
    if (text == nullptr) return fail(Reason::internal_error, Lib::x509);
  }

  for (const auto& [field, text] : fields) {
    // Pushes (177, 33) when the text does not convert.
    ASN1_UTF8STRING* string = V3EXT_UTF8STRING_new(text);
    if (string == nullptr) return fail(Lib::x509);
    ::ASN1_STRING_free(std::exchange(*field, string));
  }
  return 1;
}

int i2r_istool(const X509V3_EXT_METHOD* /*method*/, const ISSUER_SIGN_TOOL* value, BIO* out, int indent) {
  if (value == nullptr || out == nullptr) return 0;
  const std::pair<const char*, const ASN1_UTF8STRING*> fields[] = {
      {"signTool: ", value->signTool},
      {"cATool: ", value->cATool},
      {"signToolCert: ", value->signToolCert},
      {"cAToolCert: ", value->cAToolCert},
  };
  for (const auto& [label, string] : fields) {
    if (string == nullptr) continue;
    write_indented(out, indent, label);
    // A value that cannot be shown leaves its line empty; the other lines still print.
    BIO_write_asn1_string(out, string->type, string->data, string->length);
    write_text(out, "\n");
  }
  return 1;
}

}  // namespace tarnwell
