// Extensions whose value is one character string: the tool with which the subject of a Russian qualified
// certificate signs (subjectSignTool, 1.2.643.100.111, a UTF8String), the Netscape URLs and comment
// (IA5String), and Microsoft's certificate template name (1.3.6.1.4.1.311.20.2), which may be a string of
// any type.
//
// Text given in and handed out passes through the character sets of frame/text/symset.h where a function
// says so; the other functions take and give the bytes as they are. A text that a function hands out is the
// caller's, to be freed with `CADB_free`.
#pragma once

#include "pki/extensions/method.h"

namespace tarnwell {

/// A UTF8String of `text`, which is in the input character set. Null, with an entry, for null text and for
/// text that does not convert.
ASN1_UTF8STRING* V3EXT_UTF8STRING_new(const char* text);
void V3EXT_UTF8STRING_free(ASN1_UTF8STRING* string);

/// The string in the output character set; null for a null or empty string and for one that does not
/// convert.
char* i2s_ASN1_UTF8STRING(const X509V3_EXT_METHOD* method, const ASN1_UTF8STRING* string);

/// A UTF8String of the bytes of `text`, unconverted; null, with an entry, for null text.
ASN1_UTF8STRING* s2i_ASN1_UTF8STRING(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);

/// A string of the universal type `type` holding `text`, which is CP1251: UTF-8 in a UTF8String, UCS-2 in a
/// BMPString, the bytes themselves in the other text types of frame/text/string_type.h. Null, with an entry,
/// for null text, for a type that does not admit the text, and for one that holds no text.
ASN1_STRING* V3EXT_STRING_new(const char* text, int type);
void V3EXT_STRING_free(ASN1_STRING* string);

/// The string's value as CP1251 text; null for a null or empty string and for a type that holds no text.
char* i2s_ASN1_STRING(const X509V3_EXT_METHOD* method, const ASN1_STRING* string);

/// An OCTET STRING, the type of a new value, of the bytes of `text`; null, with an entry, for null text.
ASN1_STRING* s2i_ASN1_STRING(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);

/// An empty OCTET STRING.
ASN1_STRING* string_new();

/// The string, written with the tag of its own type; 0 when its type has none.
int i2d_ASN1_PRINTABLE(const ASN1_STRING* string, uint8_t** out);

/// A NumericString, PrintableString, T61String, IA5String, UniversalString, BMPString, UTF8String, BIT
/// STRING, or a universal type that holds no text that libcrypto knows: ObjectDescriptor, EXTERNAL, REAL,
/// EMBEDDED PDV, RELATIVE-OID, the reserved tags 14, 15 and 29. Other types, SEQUENCE among them, are
/// refused, without an entry. A string at `*slot` takes the value read, in place.
ASN1_STRING* d2i_ASN1_PRINTABLE(ASN1_STRING** slot, const uint8_t** in, long length);

/// An IA5String of the bytes of `text`, which are not checked; null, with an entry, for null text.
ASN1_IA5STRING* NETSCAPE_IA5STRING_new(const char* text);
void NETSCAPE_IA5STRING_free(ASN1_IA5STRING* string);

/// The string, taken as CP1251 as names take it, in the output character set; null for a null string and
/// for one that does not convert.
char* i2s_ASN1_IA5STRING(const X509V3_EXT_METHOD* method, const ASN1_IA5STRING* string);

/// `NETSCAPE_IA5STRING_new` of the text.
ASN1_IA5STRING* s2i_ASN1_IA5STRING(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);

}  // namespace tarnwell
