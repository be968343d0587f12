#include "frame/text/value_text.h"

#include "frame/asn1/string.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/text/convert.h"
#include "frame/text/string_type.h"

namespace tarnwell {
namespace {

/// UCS-2 is not among them: the text is handed on as bytes that end at a zero byte.
Converter* converter_to(Symset set) {
  switch (set) {
    case SYMSET_ANSI: return ansi2ansi;
    case SYMSET_KOI8: return ansi2koi8;
    case SYMSET_OEM: return ansi2oem;
    case SYMSET_UTF8: return ansi2utf8;
    default: return nullptr;
  }
}

Owned<BUFFER> hex_text(ByteView value) {
  constexpr char digits[] = "0123456789ABCDEF";
  Owned<BUFFER> text = make_buffer(3 * value.size());
  uint8_t* out = text->data;
  for (const uint8_t byte : value) {
    *out++ = digits[byte / 16];
    *out++ = digits[byte % 16];
    *out++ = ' ';
  }
  return text;
}

}  // namespace

Owned<BUFFER> value_text(int type, ByteView value, Symset set) {
  const Failure fail{Lib::x509, X509Function::X509_NAME_print};
  if (!is_text_type(type)) return hex_text(value);

  // The set is refused before the text is looked at, so an empty value fails in UCS-2 as any other.
  Converter* const convert = converter_to(set);
  if (convert == nullptr) return fail(Reason::internal_error);
  if (value.empty()) return make_buffer(ByteView{});
  const Owned<BUFFER> ansi{ASN1_STRING_decode_value(value.data(), value.size(), type)};
  if (!ansi) return fail(Reason::internal_error);
  if (ansi->length == 0) return make_buffer(ByteView{});
  Owned<BUFFER> text{convert(ansi->data, ansi->length)};
  if (!text) return fail(Reason::internal_error);
  return text;
}

BUFFER* ASN1_STRING_get_value(const ASN1_STRING* string) {
  if (string == nullptr) return nullptr;
  return value_text(string->type, bytes_of(*string), X509_NAME_get_outsymset()).release();
}

}  // namespace tarnwell
