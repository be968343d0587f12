/*
 * Converts CP1251 text to and from the contents of ASN.1 strings and tests which string types can
 * hold a text. All of it rests on `string_types`: a type without a row there is refused by the
 * conversions, admits nothing and is no text type. Encoding does not test the characters, so
 * callers ask `type_admits` first where that matters.
 */
#include "frame/text/string_type.h"

#include <algorithm>

#include "frame/asn1/string.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/text/convert.h"

namespace tarnwell {
namespace {

bool is_any(uint8_t) { return true; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_visible_ascii(uint8_t c) { return c >= ' ' && c <= '~'; }

// X.680, 41.4.
bool is_printable(uint8_t c) {
  constexpr std::string_view marks = " '()+,-./:=?";
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || marks.find(c) != marks.npos;
}

// One text type. `admits` judges the CP1251 bytes before encoding, and a row that names no
// converters copies the bytes unchanged both ways.
struct StringType {
  int type;
  bool (*admits)(uint8_t character);
  Converter* encode = str_dup;
  Converter* decode = str_dup;
};

constexpr StringType string_types[] = {
    {V_ASN1_UTF8STRING, is_any, ansi2utf8, utf82ansi},
    {V_ASN1_NUMERICSTRING, is_digit},
    {V_ASN1_PRINTABLESTRING, is_printable},
    {V_ASN1_T61STRING, is_any},
    {V_ASN1_IA5STRING, is_visible_ascii},
    {V_ASN1_VISIBLESTRING, is_any},
    {V_ASN1_BMPSTRING, is_any, ansi2unicode, unicode2ansi},
};

const StringType* find_type(int type) {
  const auto* row = std::ranges::find(string_types, type, &StringType::type);
  return row == std::end(string_types) ? nullptr : row;
}

// `direction` selects the `encode` or `decode` column, so both public conversions share one lookup
// and one failure.
BUFFER* convert_value(Converter* StringType::*direction, const void* input, int length, int type) {
  const Failure fail{Lib::x509, X509Function::convert_encoding};
  const StringType* row = find_type(type);
  if (row == nullptr) return fail(Reason::internal_error);
  return convert_counted_or_whole(*(row->*direction), input, length);
}

}  // namespace

BUFFER* ASN1_STRING_encode_value(const void* text, int length, int type) {
  return convert_value(&StringType::encode, text, length, type);
}

BUFFER* ASN1_STRING_decode_value(const void* value, int length, int type) {
  return convert_value(&StringType::decode, value, length, type);
}

int ASN1_STRING_assign(ASN1_STRING* string, const void* text, int length, int type) {
  if (string == nullptr) return 0;
  const Owned<BUFFER> value{ASN1_STRING_encode_value(text, length, type)};
  if (!value) return 0;
  // Reached only once the text is encoded, so a failure leaves `string` as it was.
  set_asn1_string(*string, type, value->bytes());
  return 1;
}

int ASN1_STRING_check_type(const void* text, int length, int type) {
  return text != nullptr && type_admits(type, counted_or_whole_text(text, length)) ? type : 0;
}

bool type_admits(int type, ByteView text) {
  const StringType* row = find_type(type);
  // Empty text is admitted by every type in the table. "AB 12" suits PrintableString, but
  // NumericString refuses it at the 'A'.
  return row != nullptr && std::ranges::all_of(text, row->admits);
}

bool is_text_type(int type) { return find_type(type) != nullptr; }

}  // namespace tarnwell
