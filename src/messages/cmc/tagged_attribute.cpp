/*
 * Reads, writes and releases one CMC control whose values have a type that its object identifier
 * picks. Everything turns on a codec record: the identifier gives a NID, the NID selects a record,
 * and that record decodes the values, encodes them and destroys them. The values are bare
 * pointers, so the record in `meth` and the contents of `attrValues` must change together.
 * Decoding builds a fresh attribute and hands it over only once the whole element has been read;
 * encoding measures the values first and then writes them.
 */
#include "messages/cmc/tagged_attribute.h"

#include <algorithm>
#include <utility>

#include "frame/asn1/item.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

// These wrappers pass libcrypto's constructors through `allocated`, as the attribute's own fields
// do, and give `method_of` a function it can take as its constructor argument.
ASN1_INTEGER* new_integer() { return allocated(::ASN1_INTEGER_new()); }
ASN1_OCTET_STRING* new_octet_string() { return allocated(::ASN1_OCTET_STRING_new()); }

// The records are constants of static storage, so the lookup can return their addresses and an
// attribute can keep one in `meth` without owning it.
constexpr ASN1_METHOD status_info = method_of<CMP_STATUS_INFO, i2d_CMP_STATUS_INFO, d2i_CMP_STATUS_INFO,
                                              CMP_STATUS_INFO_new, CMP_STATUS_INFO_free>;
constexpr ASN1_METHOD integer =
    method_of<ASN1_INTEGER, ::i2d_ASN1_INTEGER, ::d2i_ASN1_INTEGER, new_integer, ::ASN1_INTEGER_free>;
constexpr ASN1_METHOD octet_string =
    method_of<ASN1_OCTET_STRING, ::i2d_ASN1_OCTET_STRING, ::d2i_ASN1_OCTET_STRING, new_octet_string,
              ::ASN1_OCTET_STRING_free>;
constexpr ASN1_METHOD add_extensions =
    method_of<CMP_ADD_EXTENSIONS, i2d_CMP_ADD_EXTENSIONS, d2i_CMP_ADD_EXTENSIONS, CMP_ADD_EXTENSIONS_new,
              CMP_ADD_EXTENSIONS_free>;
constexpr ASN1_METHOD revoke_request =
    method_of<CMP_REVOKE_REQUEST, i2d_CMP_REVOKE_REQUEST, d2i_CMP_REVOKE_REQUEST, CMP_REVOKE_REQUEST_new,
              CMP_REVOKE_REQUEST_free>;

/// The SET OF the values, in the order of their encodings; empty when one cannot be written.
Der encode_values(const CMP_TAGGED_ATTRIBUTE& attribute) {
  // One closure serves both passes: a null `out` only measures, a real one writes, so the two
  // calls cannot differ in their arguments.
  const auto write = [&](uint8_t** out) {
    return i2d_ASN1_SET<void>(&attribute.attrValues, out, attribute.meth->i2d, tag::set, SetOrder::sorted);
  };
  // A negative length from a failing codec becomes zero here; cast to a size it would ask for a
  // huge buffer.
  Der values(std::max(write(nullptr), 0));
  uint8_t* out = values.data();
  // The second pass must fill exactly what the first one measured. A single OCTET STRING of 4
  // bytes takes 6 octets, so its SET measures 8 and the write must return 8 too. A SET without
  // values still takes two octets, 31 00, so an empty result stands for failure alone.
  return !values.empty() && write(&out) == std::ssize(values) ? values : Der{};
}

/// The next element of `members` as the SET OF values of the attribute's type, into it.
bool read_values(BerReader& members, CMP_TAGGED_ATTRIBUTE& attribute) {
  // Reading goes through a copy, so on failure `members` still stands before the SET and the
  // caller reports that offset.
  BerReader ahead = members;
  const auto set = ahead.read();
  if (!set) return false;
  Stack<void>* values = &attribute.attrValues;
  const uint8_t* next = set->encoding.data();
  // Values land directly in the attribute's own stack. The tag is checked here, as the reader
  // above accepts an element of any tag.
  if (d2i_ASN1_SET<void>(&values, &next, std::ssize(set->encoding), attribute.meth->d2i,
                         attribute.meth->destroy, tag::set) == nullptr) {
    return false;
  }
  members = ahead;
  return true;
}

}  // namespace

// RFC 2797, 5: the values of the controls that have a type of their own.
const ASN1_METHOD* CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(Nid nid) {
  switch (nid) {
    case Nid::cmc_status_info: return &status_info;
    case Nid::cmc_transaction_id: return &integer;
    case Nid::cmc_sender_nonce:
    case Nid::cmc_recipient_nonce:
    case Nid::cmc_reg_info:
    case Nid::cmc_response_info: return &octet_string;
    case Nid::cmc_add_extensions: return &add_extensions;
    case Nid::cmc_revoke_request: return &revoke_request;
    // An identifier that is not in the registry has NID `undef` and ends here, so an unknown
    // control is read with generic values and not refused.
    default: return ASN1_TYPE_asn1_meth();
  }
}

CMP_TAGGED_ATTRIBUTE::~CMP_TAGGED_ATTRIBUTE() {
  // The stack holds untyped pointers, so nothing else knows how to free them. Replacing `meth`
  // while values are present would pass them to the destroy function of another type.
  for (void* value : attrValues) meth->destroy(value);
}

CMP_TAGGED_ATTRIBUTE* CMP_TAGGED_ATTRIBUTE_new() { return new CMP_TAGGED_ATTRIBUTE; }

void CMP_TAGGED_ATTRIBUTE_free(CMP_TAGGED_ATTRIBUTE* attribute) { delete attribute; }

// RFC 2797: TaggedAttribute ::= SEQUENCE { bodyPartID BodyPartID, attrType OBJECT IDENTIFIER,
//   attrValues SET OF AttributeValue }
int i2d_CMP_TAGGED_ATTRIBUTE(const CMP_TAGGED_ATTRIBUTE* attribute, uint8_t** out) {
  if (attribute == nullptr) return 0;
  return emit(der_sequence({der_of(::i2d_ASN1_INTEGER, attribute->bodyPartID.get()),
                            der_of(::i2d_ASN1_OBJECT, attribute->attrType.get()), encode_values(*attribute)}),
              out);
}

// The values are read with the record that the type selects, as RFC 2797, 5 defines each control's value.
CMP_TAGGED_ATTRIBUTE* d2i_CMP_TAGGED_ATTRIBUTE(CMP_TAGGED_ATTRIBUTE** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_TAGGED_ATTRIBUTE, input.data()};
  const auto element = read_sequence_element(input, fail);
  if (!element) return nullptr;
  // The reader covers the contents of the SEQUENCE only, so no member can be read from the bytes
  // that follow the element.
  BerReader members{element->contents};
  // The offset is worked out when the lambda is called, from wherever `members` stands by then.
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  // Decoding fills a new attribute, so a failure at any member leaves both `*in` and the caller's
  // object as they were.
  Owned<CMP_TAGGED_ATTRIBUTE> read{CMP_TAGGED_ATTRIBUTE_new()};
  read->bodyPartID = decode_element(members, ::d2i_ASN1_INTEGER);
  if (!read->bodyPartID) return failed(Reason::nested_asn1_error);
  read->attrType = decode_element(members, ::d2i_ASN1_OBJECT);
  if (!read->attrType) return failed(Reason::nested_asn1_error);
  read->nid = OBJ_obj2nid(read->attrType.get());
  // The record must be in place before the first value is read: `read_values` decodes with it, and
  // the destructor releases with it.
  read->meth = CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(read->nid);

  if (!read_values(members, *read)) return failed(Reason::nested_asn1_error);
  // Anything left after the SET makes the element malformed, although its three members were read.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = element->encoding.data() + element->encoding.size();
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  // The caller's object keeps its address and only its fields are exchanged. The record travels
  // with the values, so `read` leaves with the old values and the old `meth` and releases them
  // correctly.
  CMP_TAGGED_ATTRIBUTE& target = **slot;
  std::swap(target.bodyPartID, read->bodyPartID);
  std::swap(target.attrType, read->attrType);
  std::swap(target.nid, read->nid);
  std::swap(target.meth, read->meth);
  std::swap(target.attrValues, read->attrValues);
  return &target;
}

}  // namespace tarnwell
