/*
 * Makes, frees, prints and parses single-string extension values. The makers turn a C string into
 * an ASN.1 string and hand its ownership to the caller. The i2s printers go the other way through
 * a temporary buffer, which one shared helper copies out as plain text. Conversion between
 * character sets happens only on some of these paths: the s2i functions store the caller's bytes
 * as given.
 */
#include "pki/extensions/strings.h"

#include <utility>

#include "frame/asn1/ber.h"
#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/text/string_type.h"
#include "frame/text/symset.h"
#include "frame/text/value_text.h"

namespace tarnwell {
namespace {

// A failed conversion arrives as a null buffer and leaves as a null result. The text is copied
// because the buffer dies with its owner in the calling function.
char* text_or_null(const BUFFER* text) { return text == nullptr ? nullptr : allocate_text(text->text()); }

/// The universal tag that libcrypto's string item reads whole, as if it were a string: a SEQUENCE.
constexpr int sequence_number = tag::sequence.number;

}  // namespace

ASN1_UTF8STRING* V3EXT_UTF8STRING_new(const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_UTF8STRING_new};
  if (text == nullptr) return fail(Reason::internal_error);
  const Owned<BUFFER> utf8{convert_to_utf8(text, -1)};
  // Text that does not convert also ends here, so this reason does not by itself mean that memory
  // ran out.
  if (!utf8) return fail(Reason::out_of_memory);
  return make_asn1_string(V_ASN1_UTF8STRING, utf8->bytes()).release();
}

void V3EXT_UTF8STRING_free(ASN1_UTF8STRING* string) { ::ASN1_STRING_free(string); }

char* i2s_ASN1_UTF8STRING(const X509V3_EXT_METHOD* /*method*/, const ASN1_UTF8STRING* string) {
  if (string == nullptr || string->length <= 0) return nullptr;
  const Owned<BUFFER> text{convert_from_utf8(string->data, string->length)};
  return text_or_null(text.get());
}

ASN1_UTF8STRING* s2i_ASN1_UTF8STRING(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*context*/,
                                     const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::s2i_ASN1_UTF8STRING};
  if (text == nullptr) return fail(X509V3Reason::invalid_null_value);
  return make_asn1_string(V_ASN1_UTF8STRING, bytes_of(text)).release();
}

ASN1_STRING* V3EXT_STRING_new(const char* text, int type) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_STRING_new};
  // The type is checked before anything is allocated, so a text that the type does not admit is
  // told apart from a failed assignment below.
  if (text == nullptr || ASN1_STRING_check_type(text, -1, type) == 0) return fail(Reason::internal_error);
  Owned<ASN1_STRING> string{allocated(::ASN1_STRING_new())};
  if (ASN1_STRING_assign(string.get(), text, -1, type) == 0) return fail(Reason::out_of_memory);
  return string.release();
}

void V3EXT_STRING_free(ASN1_STRING* string) { ::ASN1_STRING_free(string); }

char* i2s_ASN1_STRING(const X509V3_EXT_METHOD* /*method*/, const ASN1_STRING* string) {
  if (string == nullptr || string->length <= 0 || !is_text_type(string->type)) return nullptr;
  // The type goes along with the bytes because it sets their meaning: four bytes are two
  // characters in a BMPString but four in an IA5String.
  const Owned<BUFFER> text{ASN1_STRING_decode_value(string->data, string->length, string->type)};
  return text_or_null(text.get());
}

ASN1_STRING* s2i_ASN1_STRING(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*context*/, const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::s2i_ASN1_STRING};
  if (text == nullptr) return fail(X509V3Reason::invalid_null_value);
  return make_asn1_string(V_ASN1_OCTET_STRING, bytes_of(text)).release();
}

ASN1_STRING* string_new() { return allocated(::ASN1_STRING_new()); }

int i2d_ASN1_PRINTABLE(const ASN1_STRING* string, uint8_t** out) {
  return encode_item(string, out, ::ASN1_PRINTABLE_it());
}

ASN1_STRING* d2i_ASN1_PRINTABLE(ASN1_STRING** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  // The header is read ahead only to refuse input: a SEQUENCE such as 30 00 stops here, while 13
  // 01 41 goes on to libcrypto and becomes the PrintableString "A".
  const auto header = read_ber_header(input);
  if (!header || header->tag.tag_class != TagClass::universal || header->tag.number == sequence_number) {
    return nullptr;
  }

  // libcrypto advances this copy and gets no slot, so a failed read leaves both `*in` and the
  // string at `*slot` as they were.
  const uint8_t* next = input.data();
  Owned<ASN1_STRING> read;
  {
    const LibcryptoErrorScope scope;
    read.reset(reinterpret_cast<ASN1_STRING*>(
        ::ASN1_item_d2i(nullptr, &next, std::ssize(input), ::ASN1_PRINTABLE_it())));
  }
  if (!read) return nullptr;
  *in = next;
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  // Swapping the contents keeps the caller's object at its address, so other pointers to it stay
  // good. The old value moves into `read` and is freed with it.
  std::swap(**slot, *read);
  return *slot;
}

ASN1_IA5STRING* NETSCAPE_IA5STRING_new(const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::NETSCAPE_IA5STRING_new};
  if (text == nullptr) return fail(Reason::internal_error);
  return make_asn1_string(V_ASN1_IA5STRING, bytes_of(text)).release();
}

void NETSCAPE_IA5STRING_free(ASN1_IA5STRING* string) { ::ASN1_STRING_free(string); }

char* i2s_ASN1_IA5STRING(const X509V3_EXT_METHOD* /*method*/, const ASN1_IA5STRING* string) {
  if (string == nullptr) return nullptr;
  const Owned<BUFFER> text = value_text(V_ASN1_IA5STRING, bytes_of(*string), X509_NAME_get_outsymset());
  return text_or_null(text.get());
}

ASN1_IA5STRING* s2i_ASN1_IA5STRING(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*context*/,
                                   const char* text) {
  // Null text is therefore reported under the other function's name and as an internal error, not
  // as the invalid null value of the other s2i functions.
  return NETSCAPE_IA5STRING_new(text);
}

}  // namespace tarnwell
