/*
 * Converts single ASN.1 values into the buffers, text nodes, identifiers, times and numbers that
 * the extension records are made of. Pointers returned belong to the caller. A null result does
 * not tell an absent value from one that did not convert, so callers to whom it matters test the
 * source first, as take does. Numbers have no failure at all: they saturate at the limits of int.
 */
#include "pki/decomposed/values.h"

#include <climits>
#include <optional>
#include <string>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "frame/text/string_type.h"
#include "frame/text/symset.h"
#include "frame/text/value_text.h"
#include "frame/time/asn1_time.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {
namespace {

/// A node whose text is that of a string's value, as the printers show it.
ATTRIBUTE* text_node(Nid nid, int type, ByteView value) {
  const Owned<BUFFER> text = value_text(type, value, X509_NAME_get_outsymset());
  if (!text) return nullptr;
  Owned<ATTRIBUTE> node{ATTRIBUTE_new()};
  node->nid = nid;
  node->type = type;
  node->value.resize(0);  // Gives empty text its zero byte.
  node->value.append(text->bytes());
  return node.release();
}

int clamped(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

/// For what the 64 bits do not hold, the sign tells the way.
int int_of(const ASN1_STRING* number, int (*get)(int64_t*, const ASN1_STRING*), int negative_type) {
  if (number == nullptr) return 0;
  const LibcryptoErrorScope scope;
  int64_t value = 0;
  // A value that fits 64 bits is only clamped: 2^33 gives INT_MAX. For 2^70 the getter fails, and
  // the string's type, where libcrypto keeps the sign apart from the magnitude, decides between
  // INT_MAX and INT_MIN.
  if (get(&value, number) == 1) return clamped(value);
  return number->type == negative_type ? INT_MIN : INT_MAX;
}

}  // namespace

BUFFER* OCTET_STRING_parse(const ASN1_OCTET_STRING* octets) {
  if (octets == nullptr) return nullptr;
  return make_buffer(bytes_of(*octets)).release();
}

BUFFER* ASN1_INTEGER_parse(const ASN1_INTEGER* integer) { return ASN1_INTEGER_buffer_copy(integer); }

ATTRIBUTE* ASN1_STRING_parse(const ASN1_STRING* string) {
  if (string == nullptr) return nullptr;
  return text_node(Nid::undef, string->type, bytes_of(*string));
}

ATTRIBUTE* X509_ATTRIBUTE_parse(const X509_ATTRIBUTE* attribute) {
  if (attribute == nullptr || ::X509_ATTRIBUTE_count(attribute) != 1) return nullptr;
  auto* const mutable_attribute =
      const_cast<X509_ATTRIBUTE*>(attribute);  // libcrypto's getters take no const.
  const ASN1_TYPE* value = ::X509_ATTRIBUTE_get0_type(mutable_attribute, 0);
  // The type is checked before asn1_string is read, because the value is a union and other types
  // use other members.
  if (value == nullptr || !is_text_type(value->type) || value->value.asn1_string == nullptr) return nullptr;
  return text_node(OBJ_obj2nid(::X509_ATTRIBUTE_get0_object(mutable_attribute)), value->type,
                   bytes_of(*value->value.asn1_string));
}

BUFFER* IP_ADDRESS_parse(const ASN1_OCTET_STRING* address) {
  if (address == nullptr) return nullptr;
  const std::optional<std::string> text = ipv4_text(bytes_of(*address));
  // Null here also stands for an address without IPv4 text, which the fill of CADB_GENERAL_NAME
  // accepts as a name without a value.
  if (!text) return nullptr;
  return make_buffer(bytes_of(*text)).release();
}

CADB_OID* ASN1_OBJECT_parse(const ASN1_OBJECT* object) {
  if (object == nullptr) return nullptr;
  const std::string dotted = dotted_oid(object);
  if (dotted.empty()) return nullptr;
  Owned<CADB_OID> oid{CADB_OID_new()};
  oid->nid = OBJ_obj2nid(object);
  // An unregistered identifier is no failure: it keeps its dotted text, with nid undef and both
  // names unset.
  if (oid->nid != Nid::undef) {
    oid->ln = OBJ_nid2ln(oid->nid);
    oid->sn = OBJ_nid2sn(oid->nid);
  }
  oid->oid = make_buffer(bytes_of(dotted));
  return oid.release();
}

tm* ASN1_TIME_parse(const ASN1_TIME* time) {
  if (time == nullptr) return nullptr;
  tm record{};
  // The time is converted into a local first, so nothing is allocated when the conversion fails.
  if (ASN1_TIME_to_tm(time, &record) == nullptr) return nullptr;
  return new tm{record};
}

int int_of(const ASN1_INTEGER* integer) {
  return int_of(integer, ::ASN1_INTEGER_get_int64, V_ASN1_NEG_INTEGER);
}

int int_of_enumerated(const ASN1_ENUMERATED* enumerated) {
  return int_of(enumerated, ::ASN1_ENUMERATED_get_int64, V_ASN1_NEG_ENUMERATED);
}

}  // namespace tarnwell
