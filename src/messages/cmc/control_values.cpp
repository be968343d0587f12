/*
 * Codes the record-like values of CMC controls. PendInfo and RevRequest are left to libcrypto's
 * template engine, with a callback that rejects impossible dates once the fields are read.
 * CMCStatusInfo and AddExtensions are handled by hand: the encoder collects the members and wraps
 * them, the decoder takes them in order from one SEQUENCE into a local record, looking at the next
 * tag where a member is optional, and delivers that record after the last check.
 */
#include "messages/cmc/control_values.h"

#include <ctime>
#include <utility>
#include <vector>

#include "frame/asn1/item.h"
#include "frame/time/asn1_time.h"

namespace tarnwell {
namespace {

// No range is applied to the ids at this level; any INTEGER is read. The conversion to a number in
// object.cpp refuses ids outside the BodyPartID range.
constexpr auto d2i_body_part_ids = d2i_sequence_of<ASN1_INTEGER, ::d2i_ASN1_INTEGER, ::ASN1_INTEGER_free>;
constexpr auto i2d_body_part_ids = i2d_sequence_of<ASN1_INTEGER, ::i2d_ASN1_INTEGER>;

/// libcrypto does not look into the text of a time it reads; the calendar does. Absent is sound.
bool possible(const ASN1_GENERALIZEDTIME* time) {
  tm checked{};
  return time == nullptr || ASN1_TIME_to_tm(time, &checked) != nullptr;
}

// The engine calls this around several operations. The time can be judged only after decoding,
// when the field is filled; a zero then makes the engine fail the decode. For the other operations
// the answer must be nonzero, or creating and freeing records would fail too.
int pend_info_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  return operation != ASN1_OP_D2I_POST || possible(reinterpret_cast<CMP_PEND_INFO*>(*value)->pendTime);
}

int revoke_request_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  return operation != ASN1_OP_D2I_POST ||
         possible(reinterpret_cast<CMP_REVOKE_REQUEST*>(*value)->invalidityDate);
}

/// Whether the next element has the universal tag, of either form: BER may build up a string in pieces.
bool next_is_universal(const BerReader& members, int number) {
  // When no header can be read the answer is no, and an optional member counts as absent. Leftover
  // octets are then caught by the caller's check for the end.
  const auto header = read_ber_header(members.rest());
  return header && header->tag.tag_class == TagClass::universal && header->tag.number == number;
}

/// The otherInfo of the status, in its universal tag, into `status`; false when it is unsound.
bool read_other_info(BerReader& members, CMP_STATUS_INFO& status) {
  // The alternatives have no context tags, so the universal tag alone picks one: INTEGER for
  // failInfo, SEQUENCE for pendInfo.
  if (next_is_universal(members, V_ASN1_INTEGER)) {
    status.failInfo = decode_element(members, ::d2i_ASN1_INTEGER);
    status.otherInfo = CmcOtherInfo::fail_info;
    return status.failInfo != nullptr;
  }
  if (members.next_is(tag::sequence)) {
    status.pendInfo = decode_element(members, d2i_CMP_PEND_INFO);
    status.otherInfo = CmcOtherInfo::pend_info;
    return status.pendInfo != nullptr;
  }
  // Neither tag means no otherInfo, which is sound. A stray element of another type is not
  // consumed, and the caller refuses it as a length mismatch.
  return true;
}

/// Empty when there is no otherInfo to write.
Der encode_other_info(const CMP_STATUS_INFO& status) {
  switch (status.otherInfo) {
    case CmcOtherInfo::fail_info: return der_of(::i2d_ASN1_INTEGER, status.failInfo.get());
    case CmcOtherInfo::pend_info: return der_of(i2d_CMP_PEND_INFO, status.pendInfo.get());
    default: return {};
  }
}

}  // namespace

// clang-format off
// RFC 2797: PendInfo ::= SEQUENCE { pendToken INTEGER, pendTime GeneralizedTime }
ASN1_SEQUENCE_cb(CMP_PEND_INFO, pend_info_callback) = {
    ASN1_SIMPLE(CMP_PEND_INFO, pendToken, ASN1_INTEGER),
    ASN1_SIMPLE(CMP_PEND_INFO, pendTime, ASN1_GENERALIZEDTIME),
} ASN1_SEQUENCE_END_cb(CMP_PEND_INFO, CMP_PEND_INFO)

// RFC 2797: RevRequest ::= SEQUENCE { issuerName Name, serialNumber INTEGER, reason CRLReason,
//   invalidityDate GeneralizedTime OPTIONAL, sharedSecret OCTET STRING OPTIONAL, comment UTF8string OPTIONAL }
ASN1_SEQUENCE_cb(CMP_REVOKE_REQUEST, revoke_request_callback) = {
    ASN1_SIMPLE(CMP_REVOKE_REQUEST, issuerName, X509_NAME),
    ASN1_SIMPLE(CMP_REVOKE_REQUEST, serialNumber, ASN1_INTEGER),
    ASN1_SIMPLE(CMP_REVOKE_REQUEST, reason, ASN1_ENUMERATED),
    ASN1_OPT(CMP_REVOKE_REQUEST, invalidityDate, ASN1_GENERALIZEDTIME),
    ASN1_OPT(CMP_REVOKE_REQUEST, sharedSecret, ASN1_OCTET_STRING),
    ASN1_OPT(CMP_REVOKE_REQUEST, comment, ASN1_UTF8STRING),
} ASN1_SEQUENCE_END_cb(CMP_REVOKE_REQUEST, CMP_REVOKE_REQUEST)

TARNWELL_ITEM_FUNCTIONS(CMP_PEND_INFO);
TARNWELL_ITEM_FUNCTIONS(CMP_REVOKE_REQUEST);
// clang-format on

CMP_STATUS_INFO* CMP_STATUS_INFO_new() { return new CMP_STATUS_INFO; }

void CMP_STATUS_INFO_free(CMP_STATUS_INFO* record) { delete record; }

// The CHOICE of untagged alternatives and our list of INTEGERs keep the engine out.
int i2d_CMP_STATUS_INFO(const CMP_STATUS_INFO* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // A vector, because two to four members are written. Status 0 for body part 1, with nothing
  // optional, gives 02 01 00 and 30 03 02 01 01, so the whole is 30 08 and those 8 octets.
  std::vector<Der> members{der_of(::i2d_ASN1_INTEGER, record->cMCStatus.get()),
                           der_of(i2d_body_part_ids, record->bodyList.get())};
  if (record->statusString) members.push_back(der_of(::i2d_ASN1_UTF8STRING, record->statusString.get()));
  // An empty encoding stands for no otherInfo and is left out of the sequence.
  if (Der other = encode_other_info(*record); !other.empty()) members.push_back(std::move(other));
  return emit(der_sequence(members), out);
}

CMP_STATUS_INFO* d2i_CMP_STATUS_INFO(CMP_STATUS_INFO** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_STATUS_INFO, input.data()};
  const auto element = read_sequence_element(input, fail);
  if (!element) return nullptr;
  BerReader members{element->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  CMP_STATUS_INFO read;
  read.cMCStatus = decode_element(members, ::d2i_ASN1_INTEGER);
  if (!read.cMCStatus) return failed(Reason::nested_asn1_error);
  read.bodyList = decode_element(members, d2i_body_part_ids);
  if (!read.bodyList) return failed(Reason::nested_asn1_error);
  // One look at the tag is enough, since UTF8String differs from both alternatives that may stand
  // here instead. Once the tag matches, an unsound string is an error and not an absent one.
  if (next_is_universal(members, V_ASN1_UTF8STRING)) {
    read.statusString = decode_element(members, ::d2i_ASN1_UTF8STRING);
    if (!read.statusString) return failed(Reason::nested_asn1_error);
  }
  if (!read_other_info(members, read)) return failed(Reason::nested_asn1_error);
  // This also refuses members out of order, such as a statusString that comes after the otherInfo.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = element->encoding.data() + element->encoding.size();
  return deliver_decoded(std::move(read), slot);
}

CMP_ADD_EXTENSIONS* CMP_ADD_EXTENSIONS_new() { return new CMP_ADD_EXTENSIONS; }

void CMP_ADD_EXTENSIONS_free(CMP_ADD_EXTENSIONS* record) { delete record; }

// RFC 2797: AddExtensions ::= SEQUENCE { pkiDataReference BodyPartID, certReferences SEQUENCE OF BodyPartID,
//   extensions SEQUENCE OF Extension }
int i2d_CMP_ADD_EXTENSIONS(const CMP_ADD_EXTENSIONS* record, uint8_t** out) {
  if (record == nullptr) return 0;
  return emit(der_sequence({der_of(::i2d_ASN1_INTEGER, record->pkiDataReference.get()),
                            der_of(i2d_body_part_ids, record->certReferences.get()),
                            der_of(::i2d_X509_EXTENSIONS, record->extensions.get())}),
              out);
}

CMP_ADD_EXTENSIONS* d2i_CMP_ADD_EXTENSIONS(CMP_ADD_EXTENSIONS** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CMP_ADD_EXTENSIONS, input.data()};
  const auto element = read_sequence_element(input, fail);
  if (!element) return nullptr;
  BerReader members{element->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  CMP_ADD_EXTENSIONS read;
  read.pkiDataReference = decode_element(members, ::d2i_ASN1_INTEGER);
  if (!read.pkiDataReference) return failed(Reason::nested_asn1_error);
  read.certReferences = decode_element(members, d2i_body_part_ids);
  if (!read.certReferences) return failed(Reason::nested_asn1_error);
  // All three members are required, so none is looked at ahead. This list is libcrypto's own stack
  // type, which is why its codec is used and not one of ours.
  read.extensions = decode_element(members, ::d2i_X509_EXTENSIONS);
  if (!read.extensions) return failed(Reason::nested_asn1_error);
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = element->encoding.data() + element->encoding.size();
  return deliver_decoded(std::move(read), slot);
}

}  // namespace tarnwell
