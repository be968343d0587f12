#include "messages/cmc/tagged_request.h"

#include <utility>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"

namespace tarnwell {
namespace {

/// The kind that the tag of the element at the start of `input` stands for, of either form.
TaggedRequestKind kind_of(const BerHeader& header) {
  if (header.tag.tag_class != TagClass::context) return TaggedRequestKind::none;
  if (header.tag.number == number_of(TaggedRequestKind::tcr)) return TaggedRequestKind::tcr;
  if (header.tag.number == number_of(TaggedRequestKind::crm)) return TaggedRequestKind::crm;
  return TaggedRequestKind::none;
}

}  // namespace

// clang-format off
// RFC 2797: TaggedCertificationRequest ::= SEQUENCE { bodyPartID BodyPartID,
//   certificationRequest CertificationRequest }
ASN1_SEQUENCE(CMP_TAGGED_CERTIFICATION_REQUEST) = {
    ASN1_SIMPLE(CMP_TAGGED_CERTIFICATION_REQUEST, bodyPartID, ASN1_INTEGER),
    ASN1_SIMPLE(CMP_TAGGED_CERTIFICATION_REQUEST, certificationRequest, X509_REQ),
} ASN1_SEQUENCE_END(CMP_TAGGED_CERTIFICATION_REQUEST)

TARNWELL_ITEM_FUNCTIONS(CMP_TAGGED_CERTIFICATION_REQUEST);
// clang-format on

CMP_TAGGED_REQUEST* CMP_TAGGED_REQUEST_new() { return new CMP_TAGGED_REQUEST; }

void CMP_TAGGED_REQUEST_free(CMP_TAGGED_REQUEST* request) { delete request; }

// RFC 2797: TaggedRequest ::= CHOICE { tcr [0] TaggedCertificationRequest, crm [1] CertReqMsg }
// The module's tags are IMPLICIT; the engine cannot keep a counted message in a CHOICE of its own.
int i2d_CMP_TAGGED_REQUEST(const CMP_TAGGED_REQUEST* request, uint8_t** out) {
  if (request == nullptr) return 0;
  Der value;
  switch (request->kind) {
    case TaggedRequestKind::tcr:
      value = der_of(i2d_CMP_TAGGED_CERTIFICATION_REQUEST, request->tcr.get());
      break;
    case TaggedRequestKind::crm: value = der_of(i2d_CRMF_CERT_REQ_MSG, request->crm.get()); break;
    default: return 0;
  }
  if (value.empty()) return 0;
  return emit(retagged(value, TagClass::context, number_of(request->kind)), out);
}

CMP_TAGGED_REQUEST* d2i_CMP_TAGGED_REQUEST(CMP_TAGGED_REQUEST** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_TAGGED_REQUEST, input.data()};
  const auto header = read_ber_header(input);
  if (!header) return fail(Reason::bad_asn1_object_header, 0);
  // Nothing but the two alternatives can be read as the SEQUENCE that the tag stands in for.
  const TaggedRequestKind kind = kind_of(*header);
  if (kind == TaggedRequestKind::none) return fail(Reason::expecting_an_asn1_sequence, 0);
  const auto element = BerReader{input}.read();
  if (!element) return fail(element_fault(input), 0);

  // The input stays as it is: the tag is replaced in a copy.
  const Der universal = retagged(element->encoding, TagClass::universal, V_ASN1_SEQUENCE);
  CMP_TAGGED_REQUEST read{kind};
  if (kind == TaggedRequestKind::tcr) {
    read.tcr = decode_whole(universal, d2i_CMP_TAGGED_CERTIFICATION_REQUEST);
    if (!read.tcr) return fail(Reason::nested_asn1_error, 0);
  } else {
    read.crm = decode_whole(universal, d2i_CRMF_CERT_REQ_MSG);
    if (!read.crm) return fail(Reason::nested_asn1_error, 0);
  }

  *in = element->encoding.data() + element->encoding.size();
  return deliver_decoded(std::move(read), slot);
}

}  // namespace tarnwell
