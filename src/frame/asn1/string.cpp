#include "frame/asn1/string.h"

#include "frame/asn1/ber.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

IMPLEMENT_ASN1_TYPE(ASN1_NUMERICSTRING)

bool is_character_string(Tag tag) {
  constexpr unsigned long string_types =
      B_ASN1_DIRECTORYSTRING | B_ASN1_IA5STRING | B_ASN1_VISIBLESTRING | B_ASN1_NUMERICSTRING;
  return tag == Tag{tag.number} && (::ASN1_tag2bit(tag.number) & string_types) != 0;
}

}  // namespace

Owned<ASN1_STRING> make_asn1_string(int type, ByteView value) {
  Owned<ASN1_STRING> string{allocated(::ASN1_STRING_new())};
  set_asn1_string(*string, type, value);
  return string;
}

void set_asn1_string(ASN1_STRING& string, int type, ByteView value) {
  completed(::ASN1_STRING_set(&string, value.data(), value.size()));
  string.type = type;
}

int i2d_ASN1_NUMERICSTRING(const ASN1_STRING* string, uint8_t** out) {
  if (string == nullptr) return 0;
  return emit(BerWriter{}.write(Tag{V_ASN1_NUMERICSTRING}, bytes_of(*string)).bytes(), out);
}

ASN1_STRING* d2i_ASN1_NUMERICSTRING(ASN1_STRING** slot, const uint8_t** in, long length) {
  if (in == nullptr || *in == nullptr) return nullptr;
  const LibcryptoErrorScope scope;
  // Given the caller's string, libcrypto would free it on failure.
  Owned<ASN1_STRING> decoded{reinterpret_cast<ASN1_STRING*>(
      ::ASN1_item_d2i(nullptr, in, length, ASN1_ITEM_rptr(ASN1_NUMERICSTRING)))};
  if (!decoded || slot == nullptr) return decoded.release();

  if (*slot == nullptr) return *slot = decoded.release();
  set_asn1_string(**slot, decoded->type, bytes_of(*decoded));
  return *slot;
}

int i2d_postalAddress(const Stack<ASN1_STRING>* lines, uint8_t** out) {
  if (lines == nullptr) return 0;
  BerWriter members;
  for (const ASN1_STRING* line : *lines) members.write(Tag{line->type}, bytes_of(*line));
  return emit(BerWriter{}.write(tag::sequence, members.bytes()).bytes(), out);
}

Owned<Stack<ASN1_STRING>> read_postal_address(ByteView encoding) {
  BerReader outer{encoding};
  const auto sequence = outer.read(tag::sequence);
  if (!sequence || !outer.at_end()) return nullptr;

  Owned<Stack<ASN1_STRING>> lines{sk_ASN1_STRING_new_null()};
  for (BerReader members{sequence->contents}; !members.at_end();) {
    const auto line = members.read();
    if (!line || !is_character_string(line->tag)) return nullptr;
    lines->adopt(make_asn1_string(line->tag.number, line->contents));
  }
  return lines;
}

}  // namespace tarnwell
