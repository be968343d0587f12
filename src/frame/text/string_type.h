// CP1251 text as the value of an ASN.1 string, and back.
//
// A `type` is a universal tag number. UTF8String holds UTF-8 and BMPString UCS-2, big-endian. NumericString,
// PrintableString, T61String, IA5String and VisibleString hold the CP1251 bytes as they are. Other types are
// refused. A `length` below 1 means "up to the first zero byte".
#pragma once

#include "frame/base/buffer.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

BUFFER* ASN1_STRING_encode_value(const void* text, int length, int type);
BUFFER* ASN1_STRING_decode_value(const void* value, int length, int type);

/// Gives `string` the type and the encoded text, without checking that the type admits its characters.
int ASN1_STRING_assign(ASN1_STRING* string, const void* text, int length, int type);

/// `type` when it admits every character of the text, else 0. NumericString admits no space.
int ASN1_STRING_check_type(const void* text, int length, int type);

/// The same test, where empty means empty.
bool type_admits(int type, ByteView text);

/// Whether the type is one of the seven above, which hold text.
bool is_text_type(int type);

}  // namespace tarnwell
