/*
 * Codes a CRMF request message: the certificate request, an optional proof of possession and
 * optional registration information. The templates leave the request and the signing-key proof to
 * the ASN.1 engine, while the message itself is put together and taken apart by hand, because the
 * tag of the proof decides how it is read. Helpers exchange an implicit tag for the universal one
 * before decoding and back after encoding. In the encoders an empty `Der` means a member to leave
 * out and `nullopt` one that cannot be written, and the two must not be mixed up.
 */
#include "pki/crmf/message.h"

#include <utility>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/encoding/stream.h"

namespace tarnwell {
namespace {

// Fixes the item functions and the tag, which leaves the plain three-argument form that `CodecOf`
// takes.
Stack<CRMF_CONTROL>* d2i_controls(Stack<CRMF_CONTROL>** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_CRMF_CONTROL(slot, in, length, d2i_CRMF_CONTROL, CRMF_CONTROL_free, tag::sequence);
}

// The controls are a SEQUENCE OF, so they are written in the order of the list, not sorted as DER
// sorts a SET OF.
int i2d_controls(const Stack<CRMF_CONTROL>* controls, uint8_t** out) {
  return i2d_ASN1_SET_OF_CRMF_CONTROL(controls, out, i2d_CRMF_CONTROL, tag::sequence, SetOrder::as_given);
}

void free_controls(Stack<CRMF_CONTROL>* controls) { sk_CRMF_CONTROL_pop_free(controls, CRMF_CONTROL_free); }

using ControlsCodec = CodecOf<Stack<CRMF_CONTROL>, d2i_controls, i2d_controls, free_controls>;
using GenericCodec = CodecOf<ASN1_TYPE, ::d2i_ASN1_TYPE, ::i2d_ASN1_TYPE, ::ASN1_TYPE_free>;

std::optional<Der> encode_controls(const void* value) {
  // A list without controls gives an empty encoding, not a failure, and so the optional member
  // disappears instead of being written as an empty SEQUENCE.
  if (sk_CRMF_CONTROL_num(static_cast<const Stack<CRMF_CONTROL>*>(value)) == 0) return Der{};
  return ControlsCodec::encode(value);
}

/// Under an IMPLICIT tag, a generic value can be read back only as a SEQUENCE.
std::optional<Der> encode_sequence(const void* value) {
  // The implicit tag replaces the value's own, and the reader always puts SEQUENCE back. An
  // INTEGER written this way would return as a SEQUENCE, so it is refused. `value` must not be
  // null.
  if (static_cast<const ASN1_TYPE*>(value)->type != V_ASN1_SEQUENCE) return std::nullopt;
  return GenericCodec::encode(value);
}

constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
constexpr UniversalCodec controls_codec{ControlsCodec::decode, encode_controls, ControlsCodec::destroy};
constexpr UniversalCodec sequence_codec{GenericCodec::decode, encode_sequence, GenericCodec::destroy};

// The list is untagged: only so is an empty one left out.
constexpr ImplicitCoding controls{TagClass::universal, V_ASN1_SEQUENCE, as_sequence, controls_codec};
constexpr ImplicitCoding poposk_input{TagClass::context, 0, as_sequence, sequence_codec};

Stack<ATTRIBUTE_TYPE_AND_VALUE>* d2i_registration(Stack<ATTRIBUTE_TYPE_AND_VALUE>** slot, const uint8_t** in,
                                                  long length) {
  return d2i_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(slot, in, length, d2i_ATTRIBUTE_TYPE_AND_VALUE,
                                                  ATTRIBUTE_TYPE_AND_VALUE_free, tag::sequence);
}

int i2d_registration(const Stack<ATTRIBUTE_TYPE_AND_VALUE>* registration, uint8_t** out) {
  return i2d_ASN1_SET_OF_ATTRIBUTE_TYPE_AND_VALUE(registration, out, i2d_ATTRIBUTE_TYPE_AND_VALUE,
                                                  tag::sequence, SetOrder::as_given);
}

/// One element of the proof of possession, whose tag says which: the first four of RFC 4211, 4.
std::optional<PopoKind> popo_kind_of(const BerReader& members) {
  // The highest tag that is a proof. The check below keeps the cast to `PopoKind` within the
  // enumeration.
  constexpr int last_tag = static_cast<int>(PopoKind::key_agreement);
  // Looks only at the header of what remains; `members` does not move, so the caller can still
  // read the element or leave it to the next member.
  const auto header = read_ber_header(members.rest());
  if (!header || header->tag.tag_class != TagClass::context || header->tag.number > last_tag)
    return std::nullopt;
  return static_cast<PopoKind>(header->tag.number);
}

/// Reads the proof, a member of IMPLICIT tag, into `message`; false when it is unsound.
bool read_popo(BerReader& members, CertReqMsgContent& message) {
  const auto kind = popo_kind_of(members);
  // The proof is optional, so another tag is no error here and the element stays unread. A context
  // tag [4], for instance, passes this point, is not taken as registration information either, and
  // ends as a length mismatch in the caller.
  if (!kind) return true;
  const auto element = members.read();
  if (!element) return false;

  message.popo_kind = *kind;
  switch (*kind) {
    case PopoKind::ra_verified: {
      // With its tag exchanged, `80 00` becomes the NULL `05 00`. The bytes need a name of their
      // own because the reader below works on them.
      const Der null = retagged(element->encoding, TagClass::universal, V_ASN1_NULL);
      BerReader value{null};
      return read_null(value);
    }
    case PopoKind::signature:
      message.signature = decode_whole(retagged(element->encoding, TagClass::universal, V_ASN1_SEQUENCE),
                                       d2i_CRMF_POPOSIGNINGKEY);
      return message.signature != nullptr;
    default:
      // Only the two key proofs get here, as `popo_kind_of` lets no other number through. The
      // content is kept undecoded as a generic SEQUENCE, the one type that `encode_sequence` will
      // write again.
      message.popo_value =
          decode_whole(retagged(element->encoding, TagClass::universal, V_ASN1_SEQUENCE), ::d2i_ASN1_TYPE);
      return message.popo_value != nullptr;
  }
}

/// Empty when the message holds no proof that is written, none when it holds one that cannot be.
std::optional<Der> encode_popo(const CertReqMsgContent& message) {
  switch (message.popo_kind) {
    // This proof has no content, so the kind alone is enough to write it: `80 00`.
    case PopoKind::ra_verified: return der_element({0, false, TagClass::context}, {});
    case PopoKind::signature: {
      // A kind without its value counts as no proof, and the message is written without one.
      if (!message.signature) return Der{};
      const Der proof = der_of(i2d_CRMF_POPOSIGNINGKEY, message.signature.get());
      if (proof.empty()) return std::nullopt;
      return retagged(proof, TagClass::context, 1);
    }
    case PopoKind::key_encipherment:
    case PopoKind::key_agreement: {
      if (!message.popo_value) return Der{};
      const std::optional<Der> value = encode_sequence(message.popo_value.get());
      if (!value) return std::nullopt;
      // The enumerator is itself the tag number, the same relation that `popo_kind_of` relies on
      // when reading.
      return retagged(*value, TagClass::context, static_cast<int>(message.popo_kind));
    }
    default: return Der{};
  }
}

}  // namespace

// clang-format off
TARNWELL_IMPLICIT_ITEM(CRMF_CONTROLS, controls)
TARNWELL_IMPLICIT_ITEM(CRMF_POPOSK_INPUT, poposk_input)

// RFC 4211: CertRequest ::= SEQUENCE { certReqId INTEGER, certTemplate CertTemplate, controls Controls OPTIONAL }
// The engine finds the controls by their universal tag; their item writes it.
ASN1_SEQUENCE_enc(CRMF_CERT_REQUEST, enc, nullptr) = {
    ASN1_SIMPLE(CRMF_CERT_REQUEST, certReqId, ASN1_INTEGER),
    ASN1_SIMPLE(CRMF_CERT_REQUEST, certTemplate, CRMF_CERT_TEMPLATE),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL | ASN1_TFLG_OPTIONAL, V_ASN1_SEQUENCE,
                 CRMF_CERT_REQUEST, controls, CRMF_CONTROLS),
} ASN1_SEQUENCE_END_enc(CRMF_CERT_REQUEST, CRMF_CERT_REQUEST)

// RFC 4211: POPOSigningKey ::= SEQUENCE { poposkInput [0] POPOSigningKeyInput OPTIONAL,
//   algorithmIdentifier AlgorithmIdentifier, signature BIT STRING }
ASN1_SEQUENCE(CRMF_POPOSIGNINGKEY) = {
    ASN1_IMP_OPT(CRMF_POPOSIGNINGKEY, poposkInput, CRMF_POPOSK_INPUT, 0),
    ASN1_SIMPLE(CRMF_POPOSIGNINGKEY, algorithmIdentifier, X509_ALGOR),
    ASN1_SIMPLE(CRMF_POPOSIGNINGKEY, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(CRMF_POPOSIGNINGKEY)

TARNWELL_ITEM_FUNCTIONS(CRMF_CERT_REQUEST);
TARNWELL_ITEM_FUNCTIONS(CRMF_POPOSIGNINGKEY);
// clang-format on

CRMF_CERT_REQ_MSG* CRMF_CERT_REQ_MSG_new() {
  // Owned until the request is in place, so that an exception on the way frees the message.
  Owned<CRMF_CERT_REQ_MSG> message{new CRMF_CERT_REQ_MSG};
  message->certReq.reset(CRMF_CERT_REQUEST_new());
  return message.release();
}

void CRMF_CERT_REQ_MSG_free(CRMF_CERT_REQ_MSG* message) { drop_reference(message); }

// RFC 4211: CertReqMsg ::= SEQUENCE { certReq CertRequest, popo ProofOfPossession OPTIONAL,
//   regInfo SEQUENCE SIZE(1..MAX) OF AttributeTypeAndValue OPTIONAL }
// ProofOfPossession is a CHOICE of tagged alternatives, which the engine cannot keep in the message itself.
int i2d_CRMF_CERT_REQ_MSG(const CRMF_CERT_REQ_MSG* message, uint8_t** out) {
  if (message == nullptr) return 0;
  const auto popo = encode_popo(*message);
  std::vector<Der> members{der_of(i2d_CRMF_CERT_REQUEST, message->certReq.get())};
  // Tested before the contents are looked at: a proof that cannot be written fails the whole
  // message instead of silently dropping out of it.
  if (!popo) return 0;
  if (!popo->empty()) members.push_back(*popo);
  // The syntax asks for at least one entry, so an empty list is left out altogether.
  if (sk_ATTRIBUTE_TYPE_AND_VALUE_num(message->regInfo.get()) > 0) {
    members.push_back(der_of(i2d_registration, message->regInfo.get()));
  }
  return emit(der_sequence(members), out);
}

CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG(CRMF_CERT_REQ_MSG** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CRMF_CERT_REQ_MSG, input.data()};
  const auto message = read_sequence_element(input, fail);
  if (!message) return nullptr;
  BerReader members{message->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  // Everything is read into separate content, so the message in `slot` is not touched while a
  // check can still fail.
  CertReqMsgContent read;
  read.certReq = decode_element(members, d2i_CRMF_CERT_REQUEST);
  // The order matters: the proof is looked for where the request ended.
  if (!read.certReq || !read_popo(members, read)) return failed(Reason::nested_asn1_error);
  // The proofs have context tags, so a SEQUENCE at this point can only be the registration
  // information, whether or not a proof came before it.
  if (members.next_is(tag::sequence)) {
    read.regInfo = decode_element(members, d2i_registration);
    if (!read.regInfo) return failed(Reason::nested_asn1_error);
  }
  // Catches members left over, including an element whose tag neither optional member recognised.
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = message->encoding.data() + message->encoding.size();
  return deliver_decoded_content(std::move(read), slot);
}

CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG_bio(BIO* stream, CRMF_CERT_REQ_MSG** slot) {
  return ASN1_d2i_bio(d2i_CRMF_CERT_REQ_MSG, stream, slot);
}

int i2d_CRMF_CERT_REQ_MSG_bio(BIO* stream, const CRMF_CERT_REQ_MSG* message) {
  return ASN1_i2d_bio(i2d_CRMF_CERT_REQ_MSG, stream, message);
}

CRMF_CERT_REQ_MSG* d2i_CRMF_CERT_REQ_MSG_fp(FILE* file, CRMF_CERT_REQ_MSG** slot) {
  // The temporary stream lives until the end of the full expression, and so for the whole call.
  return d2i_CRMF_CERT_REQ_MSG_bio(stream_of(file).get(), slot);
}

int i2d_CRMF_CERT_REQ_MSG_fp(FILE* file, const CRMF_CERT_REQ_MSG* message) {
  return i2d_CRMF_CERT_REQ_MSG_bio(stream_of(file).get(), message);
}

}  // namespace tarnwell
