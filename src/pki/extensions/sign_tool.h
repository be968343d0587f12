// The tools of the issuer of a Russian qualified certificate (issuerSignTool, 1.2.643.100.112, order No. 795
// of the FSB of Russia, 27.12.2011): its signing tool, its CA tool, and the certificates of conformity of
// the two.
//
// The functions of the type follow frame/asn1/item.h: `ISSUER_SIGN_TOOL_new` throws `std::bad_alloc` when
// memory runs out, `_free` accepts null, and a failed `d2i_` pushes an entry of Lib::asn1 and leaves the
// caller's record as it was. The input is never written.
#pragma once

#include "pki/extensions/method.h"

namespace tarnwell {

/// IssuerSignTool ::= SEQUENCE { signTool UTF8String, cATool UTF8String, signToolCert UTF8String,
///   cAToolCert UTF8String }. A new value holds four empty strings; none may be absent.
struct ISSUER_SIGN_TOOL {
  ASN1_UTF8STRING* signTool;
  ASN1_UTF8STRING* cATool;
  ASN1_UTF8STRING* signToolCert;
  ASN1_UTF8STRING* cAToolCert;
};

const ASN1_ITEM* ISSUER_SIGN_TOOL_it();
ISSUER_SIGN_TOOL* ISSUER_SIGN_TOOL_new();
void ISSUER_SIGN_TOOL_free(ISSUER_SIGN_TOOL* record);
TARNWELL_OWNED(ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL_free);
int i2d_ISSUER_SIGN_TOOL(const ISSUER_SIGN_TOOL* record, uint8_t** out);
ISSUER_SIGN_TOOL* d2i_ISSUER_SIGN_TOOL(ISSUER_SIGN_TOOL** slot, const uint8_t** in, long length);

/// Stores the four texts, given in the input character set, as UTF-8, in the order of the fields. 1; 0 with
/// entries when a text is null, which changes nothing, or does not convert, which leaves the fields before
/// it changed.
int ISSUER_SIGN_TOOL_set(ISSUER_SIGN_TOOL* value, const char* sign_tool, const char* ca_tool,
                         const char* sign_tool_cert, const char* ca_tool_cert);

/// Writes each field on a line of its own, "signTool: " and the text in the output character set, at
/// `indent` blanks; 1, or 0 for a null value or stream.
int i2r_istool(const X509V3_EXT_METHOD* method, const ISSUER_SIGN_TOOL* value, BIO* out, int indent);

}  // namespace tarnwell
