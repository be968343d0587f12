/*
 * Reads and writes a CRMF control, the type of whose value depends on the object identifier before
 * it. The identifier selects a codec record, which is kept in the control and later encodes and
 * destroys the value, so `meth` and `value` must always change together. Decoding fills a fresh
 * control and hands it over only after the last check, so a failed read leaves the caller's
 * control and input pointer as they were.
 */
#include "pki/crmf/control.h"

#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/values.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

ASN1_TYPE* new_generic_value() { return allocated(::ASN1_TYPE_new()); }

constexpr ASN1_METHOD generic_value =
    method_of<ASN1_TYPE, ::i2d_ASN1_TYPE, ::d2i_ASN1_TYPE, new_generic_value, ::ASN1_TYPE_free>;
constexpr ASN1_METHOD old_certificate_id =
    method_of<CRMF_CTRL_OLD_CERT, i2d_CRMF_CTRL_OLD_CERT, d2i_CRMF_CTRL_OLD_CERT, CRMF_CTRL_OLD_CERT_new,
              CRMF_CTRL_OLD_CERT_free>;

/// The next element of `members` as a value of the record's type, which must take all of it.
void* decode_value(BerReader& members, const ASN1_METHOD& meth) {
  // Works on a copy, so that after a failure `members` still stands at the refused value, and the
  // reported offset points there.
  BerReader ahead = members;
  const auto element = ahead.read();
  if (!element) return nullptr;
  const uint8_t* next = element->encoding.data();
  void* value = meth.d2i(nullptr, &next, std::ssize(element->encoding));
  // A decoder may succeed on a part of the element: one that stops after 8 of 10 bytes is refused
  // here. `destroy` ignores null, so both failures share this path.
  if (value == nullptr || next != element->encoding.data() + element->encoding.size()) {
    meth.destroy(value);
    return nullptr;
  }
  members = ahead;
  return value;
}

Der encode_value(const ASN1_METHOD& meth, const void* value) {
  // The first call, with no buffer, only measures. The codec record turns a negative result into
  // 0, so a failure gives an empty buffer and skips the second call, which must write exactly the
  // measured length.
  Der der(meth.i2d(value, nullptr));
  uint8_t* out = der.data();
  return !der.empty() && meth.i2d(value, &out) == std::ssize(der) ? der : Der{};
}

}  // namespace

const ASN1_METHOD* ASN1_TYPE_asn1_meth() { return &generic_value; }

const ASN1_METHOD* CRMF_CTRL_OLD_CERT_asn1_meth() { return &old_certificate_id; }

const ASN1_METHOD* CRMF_CTRL_get_asn1_meth_by_nid(Nid nid) {
  return nid == Nid::old_cert_id ? CRMF_CTRL_OLD_CERT_asn1_meth() : ASN1_TYPE_asn1_meth();
}

// clang-format off
// RFC 4211: CertId ::= SEQUENCE { issuer GeneralName, serialNumber INTEGER }
ASN1_SEQUENCE(CRMF_CTRL_OLD_CERT) = {
    ASN1_SIMPLE(CRMF_CTRL_OLD_CERT, issuer, GENERAL_NAME),
    ASN1_SIMPLE(CRMF_CTRL_OLD_CERT, serialNumber, ASN1_INTEGER),
} ASN1_SEQUENCE_END(CRMF_CTRL_OLD_CERT)

// RFC 4211: AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY DEFINED BY type }
ASN1_SEQUENCE(ATTRIBUTE_TYPE_AND_VALUE) = {
    ASN1_SIMPLE(ATTRIBUTE_TYPE_AND_VALUE, type, ASN1_OBJECT),
    ASN1_SIMPLE(ATTRIBUTE_TYPE_AND_VALUE, value, ASN1_ANY),
} ASN1_SEQUENCE_END(ATTRIBUTE_TYPE_AND_VALUE)

TARNWELL_ITEM_FUNCTIONS(CRMF_CTRL_OLD_CERT);
TARNWELL_ITEM_FUNCTIONS(ATTRIBUTE_TYPE_AND_VALUE);
// clang-format on

CRMF_CONTROL::~CRMF_CONTROL() { meth->destroy(value); }

CRMF_CONTROL* CRMF_CONTROL_new() { return new CRMF_CONTROL; }

void CRMF_CONTROL_free(CRMF_CONTROL* control) { delete control; }

int i2d_CRMF_CONTROL(const CRMF_CONTROL* control, uint8_t** out) {
  if (control == nullptr || !control->type || control->value == nullptr) return 0;
  return emit(der_sequence({der_of(::i2d_ASN1_OBJECT, control->type.get()),
                            encode_value(*control->meth, control->value)}),
              out);
}

// The value is read with the record that the type selects, as RFC 4211, 6 defines each control's value.
CRMF_CONTROL* d2i_CRMF_CONTROL(CRMF_CONTROL** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_CRMF_CONTROL, input.data()};
  const auto control = read_sequence_element(input, fail);
  if (!control) return nullptr;
  BerReader members{control->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  Owned<CRMF_CONTROL> read{CRMF_CONTROL_new()};
  read->type = decode_element(members, ::d2i_ASN1_OBJECT);
  if (!read->type) return failed(Reason::nested_asn1_error);
  read->nid = OBJ_obj2nid(read->type.get());
  // Set before the value is read, so that the value is only ever destroyed by the record that made
  // it.
  read->meth = CRMF_CTRL_get_asn1_meth_by_nid(read->nid);
  read->value = decode_value(members, *read->meth);
  if (read->value == nullptr) return failed(Reason::nested_asn1_error);
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = control->encoding.data() + control->encoding.size();
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  CRMF_CONTROL& target = **slot;
  // After the four swaps `read` holds the caller's old value together with its old record, and
  // frees both correctly when it goes out of scope.
  std::swap(target.type, read->type);
  std::swap(target.nid, read->nid);
  std::swap(target.meth, read->meth);
  std::swap(target.value, read->value);
  return &target;
}

}  // namespace tarnwell
