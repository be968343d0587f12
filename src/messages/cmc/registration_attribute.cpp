/*
 * Converts a registration attribute between a NID with raw octets and its DER form. Setting fills
 * a record that the caller owns, encoding builds a fresh buffer from it, and decoding makes a new
 * record out of bytes. The three share one test of the NID, so a type refused on the way in is
 * also refused on the way out.
 */
#include "messages/cmc/registration_attribute.h"

#include <string_view>

#include "frame/asn1/item.h"
#include "frame/asn1/values.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

bool is_registration(Nid nid) {
  return nid == Nid::user_registration_request || nid == Nid::user_registration_response;
}

}  // namespace

CMP_ATTRIBUTE* CMP_ATTRIBUTE_new() { return new CMP_ATTRIBUTE; }

void CMP_ATTRIBUTE_free(CMP_ATTRIBUTE* attribute) { delete attribute; }

int CMP_ATTRIBUTE_set(CMP_ATTRIBUTE* attribute, Nid nid, const void* data, int length) {
  const Failure fail{Lib::cadb, CadbFunction::CMP_ATTRIBUTE_set};
  // All checks come before the first assignment, so a refused call leaves the attribute's earlier
  // NID and value in place.
  if (attribute == nullptr || data == nullptr || !is_registration(nid)) return fail(Reason::internal_error);
  attribute->nid = nid;
  // Zero length doesn't mean empty: "abc" with length 2 stores "ab", but with 0 it stores "abc",
  // so the data must then be zero-terminated.
  attribute->value = make_buffer(length > 0 ? bytes_at(data, length)
                                            : bytes_of(std::string_view{static_cast<const char*>(data)}));
  return 1;
}

// RFC 5280: AttributeTypeAndValue ::= SEQUENCE { type AttributeType, value AttributeValue }
BUFFER* CMP_ATTRIBUTE_get(const CMP_ATTRIBUTE* attribute) {
  const Failure fail{Lib::cadb, CadbFunction::CMP_ATTRIBUTE_get};
  // A new record has an undefined NID and no value, so encoding it before a successful set fails
  // here.
  if (attribute == nullptr || !attribute->value || !is_registration(attribute->nid)) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  const Owned<ASN1_OBJECT> type = OBJ_nid2obj(attribute->nid);
  if (!type) return fail(Lib::cadb, Lib::cadb);
  return make_buffer(der_sequence({der_of(::i2d_ASN1_OBJECT, type.get()),
                                   der_element(tag::octet_string, attribute->value->bytes())}))
      .release();
}

CMP_ATTRIBUTE* CMP_ATTRIBUTE_read(const void* bytes, int length) {
  const Failure fail{Lib::cadb, CadbFunction::CMP_ATTRIBUTE_read};
  if (bytes == nullptr) return nullptr;
  // Length 0 passes this test and fails at the sequence read instead.
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  BerReader input{bytes_at(bytes, length)};
  const auto sequence = input.read(tag::sequence);
  if (!sequence || !input.at_end()) return fail(Reason::invalid_parameter, Lib::cadb);
  BerReader members{sequence->contents};
  // Decoding the type moves the reader on to the value, so this order must stay.
  const Owned<ASN1_OBJECT> type = decode_element(members, ::d2i_ASN1_OBJECT);
  if (!type) return fail(Reason::invalid_parameter, Lib::cadb);
  const Nid nid = OBJ_obj2nid(type.get());
  if (!is_registration(nid)) return fail(Reason::internal_error, Lib::cadb);
  // A primitive OCTET STRING, as DER has it, and nothing after it.
  const auto value = members.read(tag::octet_string);
  if (!value || !members.at_end()) return fail(Reason::invalid_parameter, Lib::cadb);

  Owned<CMP_ATTRIBUTE> attribute{CMP_ATTRIBUTE_new()};
  attribute->nid = nid;
  attribute->value = make_buffer(value->contents);
  return attribute.release();
}

}  // namespace tarnwell
