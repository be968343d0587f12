/*
 * Turns the two CMC bodies into DER and back. The small elements are described by templates that
 * libcrypto's engine walks, while the bodies themselves are written and read list by list, through
 * the sequence codecs built here. An encoder joins its lists in wire order into one SEQUENCE; a
 * decoder opens that SEQUENCE, reads the lists into a local content and hands it over once nothing
 * is left. The stream functions run the same codecs, and the stdio ones wrap the file in a stream
 * first.
 */
#include "messages/cmc/body.h"

#include <utility>

#include "frame/asn1/item.h"
#include "frame/encoding/stream.h"

namespace tarnwell {
namespace {

// The engine does not know our stacks, nor the counted CHOICE of a request.
constexpr auto d2i_controls =
    d2i_sequence_of<CMP_TAGGED_ATTRIBUTE, d2i_CMP_TAGGED_ATTRIBUTE, CMP_TAGGED_ATTRIBUTE_free>;
constexpr auto i2d_controls = i2d_sequence_of<CMP_TAGGED_ATTRIBUTE, i2d_CMP_TAGGED_ATTRIBUTE>;
constexpr auto d2i_requests =
    d2i_sequence_of<CMP_TAGGED_REQUEST, d2i_CMP_TAGGED_REQUEST, CMP_TAGGED_REQUEST_free>;
constexpr auto i2d_requests = i2d_sequence_of<CMP_TAGGED_REQUEST, i2d_CMP_TAGGED_REQUEST>;
constexpr auto d2i_contents =
    d2i_sequence_of<CMP_TAGGED_CONTENT_INFO, d2i_CMP_TAGGED_CONTENT_INFO, CMP_TAGGED_CONTENT_INFO_free>;
constexpr auto i2d_contents = i2d_sequence_of<CMP_TAGGED_CONTENT_INFO, i2d_CMP_TAGGED_CONTENT_INFO>;
constexpr auto d2i_other_messages = d2i_sequence_of<CMP_OTHER_MSG, d2i_CMP_OTHER_MSG, CMP_OTHER_MSG_free>;
constexpr auto i2d_other_messages = i2d_sequence_of<CMP_OTHER_MSG, i2d_CMP_OTHER_MSG>;

/// The next element of `members` as the list; false, and nothing consumed, when it is unsound.
template <class T>
bool read_list(BerReader& members, Owned<Stack<T>>& list,
               Stack<T>* (*d2i)(Stack<T>**, const uint8_t**, long)) {
  // The assignment happens on failure too and then leaves the list null, so a caller that gets
  // false must drop the whole content.
  list = decode_element(members, d2i);
  return list != nullptr;
}

}  // namespace

// clang-format off
// RFC 2797: TaggedContentInfo ::= SEQUENCE { bodyPartID BodyPartID, contentInfo ContentInfo }
ASN1_SEQUENCE(CMP_TAGGED_CONTENT_INFO) = {
    ASN1_SIMPLE(CMP_TAGGED_CONTENT_INFO, bodyPartID, ASN1_INTEGER),
    ASN1_SIMPLE(CMP_TAGGED_CONTENT_INFO, contentInfo, ASN1_ANY),
} ASN1_SEQUENCE_END(CMP_TAGGED_CONTENT_INFO)

// RFC 2797: OtherMsg ::= SEQUENCE { bodyPartID BodyPartID, otherMsgType OBJECT IDENTIFIER,
//   otherMsgValue ANY DEFINED BY otherMsgType }
ASN1_SEQUENCE(CMP_OTHER_MSG) = {
    ASN1_SIMPLE(CMP_OTHER_MSG, bodyPartID, ASN1_INTEGER),
    ASN1_SIMPLE(CMP_OTHER_MSG, otherMsgType, ASN1_OBJECT),
    ASN1_SIMPLE(CMP_OTHER_MSG, otherMsgValue, ASN1_ANY),
} ASN1_SEQUENCE_END(CMP_OTHER_MSG)

TARNWELL_ITEM_FUNCTIONS(CMP_TAGGED_CONTENT_INFO);
TARNWELL_ITEM_FUNCTIONS(CMP_OTHER_MSG);
// clang-format on

CMP_PKI_DATA* CMP_PKI_DATA_new() { return new CMP_PKI_DATA; }

void CMP_PKI_DATA_free(CMP_PKI_DATA* body) { drop_reference(body); }

// RFC 2797: PKIData ::= SEQUENCE { controlSequence SEQUENCE OF TaggedAttribute,
//   reqSequence SEQUENCE OF TaggedRequest, cmsSequence SEQUENCE OF TaggedContentInfo,
//   otherMsgSequence SEQUENCE OF OtherMsg }
int i2d_CMP_PKI_DATA(const CMP_PKI_DATA* body, uint8_t** out) {
  if (body == nullptr) return 0;
  // The order here is the format: the lists carry no tags of their own, and the decoder tells them
  // apart by position. A new body comes out as 30 08 followed by four times 30 00.
  return emit(der_sequence({der_of(i2d_controls, body->controlSequence.get()),
                            der_of(i2d_requests, body->reqSequence.get()),
                            der_of(i2d_contents, body->cmsSequence.get()),
                            der_of(i2d_other_messages, body->otherMsgSequence.get())}),
              out);
}

CMP_PKI_DATA* d2i_CMP_PKI_DATA(CMP_PKI_DATA** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_PKI_DATA, input.data()};
  const auto body = read_sequence_element(input, fail);
  if (!body) return nullptr;
  BerReader members{body->contents};
  // The offset counts from the start of the input, outer header included. After a two-octet header
  // and an empty first list, an unsound second list is reported at offset 4.
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  // Everything is read into this local, so a failure part way frees the lists already read and
  // leaves both `*slot` and `*in` as the caller had them.
  PkiDataContent read;
  if (!read_list(members, read.controlSequence, d2i_controls) ||
      !read_list(members, read.reqSequence, d2i_requests) ||
      !read_list(members, read.cmsSequence, d2i_contents) ||
      !read_list(members, read.otherMsgSequence, d2i_other_messages)) {
    return failed(Reason::nested_asn1_error);
  }
  // A further member inside the SEQUENCE is an error. Octets after the SEQUENCE are not: `*in`
  // stops at the end of its encoding.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = body->encoding.data() + body->encoding.size();
  // Just the content part moves. The reference count sits in the derived type, outside what is
  // replaced.
  return deliver_decoded_content(std::move(read), slot);
}

CMP_RESPONSE_BODY* CMP_RESPONSE_BODY_new() { return new CMP_RESPONSE_BODY; }

void CMP_RESPONSE_BODY_free(CMP_RESPONSE_BODY* body) { drop_reference(body); }

// RFC 2797: ResponseBody ::= SEQUENCE { controlSequence SEQUENCE OF TaggedAttribute,
//   cmsSequence SEQUENCE OF TaggedContentInfo, otherMsgSequence SEQUENCE OF OtherMsg }
int i2d_CMP_RESPONSE_BODY(const CMP_RESPONSE_BODY* body, uint8_t** out) {
  if (body == nullptr) return 0;
  return emit(der_sequence({der_of(i2d_controls, body->controlSequence.get()),
                            der_of(i2d_contents, body->cmsSequence.get()),
                            der_of(i2d_other_messages, body->otherMsgSequence.get())}),
              out);
}

CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY(CMP_RESPONSE_BODY** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_RESPONSE_BODY, input.data()};
  const auto body = read_sequence_element(input, fail);
  if (!body) return nullptr;
  BerReader members{body->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  ResponseBodyContent read;
  if (!read_list(members, read.controlSequence, d2i_controls) ||
      !read_list(members, read.cmsSequence, d2i_contents) ||
      !read_list(members, read.otherMsgSequence, d2i_other_messages)) {
    return failed(Reason::nested_asn1_error);
  }
  // Here a body of the other type shows itself: a PKIData of four empty lists passes the three
  // reads and is refused at offset 8, which is the outer header of 2 and three lists of 2.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = body->encoding.data() + body->encoding.size();
  return deliver_decoded_content(std::move(read), slot);
}

CMP_PKI_DATA* d2i_CMP_PKI_DATA_bio(BIO* stream, CMP_PKI_DATA** slot) {
  return ASN1_d2i_bio(d2i_CMP_PKI_DATA, stream, slot);
}

int i2d_CMP_PKI_DATA_bio(BIO* stream, const CMP_PKI_DATA* body) {
  return ASN1_i2d_bio(i2d_CMP_PKI_DATA, stream, body);
}

CMP_PKI_DATA* d2i_CMP_PKI_DATA_fp(FILE* file, CMP_PKI_DATA** slot) {
  // The temporary stream lives until the end of the full expression, so it outlasts the call that
  // reads from it.
  return d2i_CMP_PKI_DATA_bio(stream_of(file).get(), slot);
}

int i2d_CMP_PKI_DATA_fp(FILE* file, const CMP_PKI_DATA* body) {
  return i2d_CMP_PKI_DATA_bio(stream_of(file).get(), body);
}

CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY_bio(BIO* stream, CMP_RESPONSE_BODY** slot) {
  return ASN1_d2i_bio(d2i_CMP_RESPONSE_BODY, stream, slot);
}

int i2d_CMP_RESPONSE_BODY_bio(BIO* stream, const CMP_RESPONSE_BODY* body) {
  return ASN1_i2d_bio(i2d_CMP_RESPONSE_BODY, stream, body);
}

CMP_RESPONSE_BODY* d2i_CMP_RESPONSE_BODY_fp(FILE* file, CMP_RESPONSE_BODY** slot) {
  return d2i_CMP_RESPONSE_BODY_bio(stream_of(file).get(), slot);
}

int i2d_CMP_RESPONSE_BODY_fp(FILE* file, const CMP_RESPONSE_BODY* body) {
  return i2d_CMP_RESPONSE_BODY_bio(stream_of(file).get(), body);
}

}  // namespace tarnwell
