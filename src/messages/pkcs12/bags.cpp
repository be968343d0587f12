/*
 * Turns the PKCS #12 records into DER and back by ASN.1 templates that name each record's fields
 * in order. A macro gives the simpler types their functions, and the decoders all go through
 * decode_quietly. The PFX has an encoder of its own: i2d_PKCS12 joins the DER of the parts itself
 * and leaves the authSafe to der_content_info. A part that cannot be encoded travels onward as an
 * empty Der.
 */
#include "messages/pkcs12/bags.h"

#include <utility>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"

namespace tarnwell {
namespace {

// RFC 7292, 4: version v3.
constexpr long pfx_version = 3;
// RFC 5652, 3: content [0] EXPLICIT.
constexpr Tag explicit_content{0, true, TagClass::context};

/// A `d2i_` through the engine that leaves no entry, as bags.h says.
template <class T>
T* decode_quietly(T** slot, const uint8_t** in, long length, const ASN1_ITEM* item) {
  const LibcryptoErrorScope scope;
  if (in == nullptr || *in == nullptr || length < 0) return nullptr;
  // Decodes into a new record rather than the caller's, so that a failure leaves `*slot` as it
  // was.
  auto* read = reinterpret_cast<T*>(::ASN1_item_d2i(nullptr, in, length, item));
  if (read == nullptr || slot == nullptr) return read;
  if (*slot == nullptr) return *slot = read;
  // The contents change places, not the pointers: the caller's record keeps its address, and its
  // old contents are freed with `read`. Pointers taken earlier from its fields are dead
  // afterwards.
  std::swap(**slot, *read);
  ::ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(read), item);
  return *slot;
}

// The engine calls this at several stages, and 1 lets it go on. Decoding creates a record too, so
// the 3 is set there first and the version read then replaces it.
int pfx_callback(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) noexcept {
  if (operation != ASN1_OP_NEW_POST) return 1;
  return ::ASN1_INTEGER_set(reinterpret_cast<PKCS12*>(*value)->version, pfx_version);
}

}  // namespace

// Standard layout is asserted because the templates reach each field by its offset.
#define TARNWELL_PKCS12_ITEM_FUNCTIONS(T)                                                    \
  T* T##_new() { return new_item<T>(T##_it()); }                                             \
  void T##_free(T* record) { free_item(record, T##_it()); }                                  \
  int i2d_##T(const T* record, uint8_t** out) { return encode_item(record, out, T##_it()); } \
  T* d2i_##T(T** slot, const uint8_t** in, long length) {                                    \
    return decode_quietly(slot, in, length, T##_it());                                       \
  }                                                                                          \
  static_assert(std::is_standard_layout_v<T>, "the engine lays the record out as C would")

// clang-format off
// RFC 7292: SafeBag ::= SEQUENCE { bagId BAG-TYPE.&id ({PKCS12BagSet}),
//   bagValue [0] EXPLICIT BAG-TYPE.&Type({PKCS12BagSet}{@bagId}), bagAttributes SET OF PKCS12Attribute OPTIONAL }
ASN1_SEQUENCE(PKCS12_SAFEBAG) = {
    ASN1_SIMPLE(PKCS12_SAFEBAG, type, ASN1_OBJECT),
    ASN1_EXP(PKCS12_SAFEBAG, value, ASN1_ANY, 0),
    ASN1_SET_OF_OPT(PKCS12_SAFEBAG, attributes, X509_ATTRIBUTE),
} ASN1_SEQUENCE_END(PKCS12_SAFEBAG)

// RFC 7292: CertBag ::= SEQUENCE { certId BAG-TYPE.&id ({CertTypes}),
//   certValue [0] EXPLICIT BAG-TYPE.&Type ({CertTypes}{@certId}) }; CRLBag has the same form.
ASN1_SEQUENCE(PKCS12_BAGS) = {
    ASN1_SIMPLE(PKCS12_BAGS, type, ASN1_OBJECT),
    ASN1_EXP(PKCS12_BAGS, value, ASN1_ANY, 0),
} ASN1_SEQUENCE_END(PKCS12_BAGS)

// RFC 7292: MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
ASN1_SEQUENCE(PKCS12_MAC_DATA) = {
    ASN1_SIMPLE(PKCS12_MAC_DATA, mac, X509_SIG),
    ASN1_SIMPLE(PKCS12_MAC_DATA, salt, ASN1_OCTET_STRING),
    ASN1_OPT(PKCS12_MAC_DATA, iterations, ASN1_INTEGER),
} ASN1_SEQUENCE_END(PKCS12_MAC_DATA)

// RFC 7292: PFX ::= SEQUENCE { version INTEGER {v3(3)}(v3,...), authSafe ContentInfo, macData MacData OPTIONAL }
ASN1_SEQUENCE_cb(PKCS12, pfx_callback) = {
    ASN1_SIMPLE(PKCS12, version, ASN1_INTEGER),
    ASN1_SIMPLE(PKCS12, authsafe, PKCS7_CONTENT_INFO),
    ASN1_OPT(PKCS12, mac, PKCS12_MAC_DATA),
} ASN1_SEQUENCE_END_cb(PKCS12, PKCS12)

TARNWELL_PKCS12_ITEM_FUNCTIONS(PKCS12_SAFEBAG);
TARNWELL_PKCS12_ITEM_FUNCTIONS(PKCS12_BAGS);
TARNWELL_PKCS12_ITEM_FUNCTIONS(PKCS12_MAC_DATA);
// clang-format on

PKCS12* PKCS12_new() { return new_item<PKCS12>(PKCS12_it()); }
// PKCS12 has its functions written out, for the macro would also define the encoder that is
// written by hand below.
void PKCS12_free(PKCS12* record) { free_item(record, PKCS12_it()); }
PKCS12* d2i_PKCS12(PKCS12** slot, const uint8_t** in, long length) {
  return decode_quietly(slot, in, length, PKCS12_it());
}

// The engine would write the authSafe as `i2d_PKCS7` does, with indefinite lengths.
int i2d_PKCS12(const PKCS12* record, uint8_t** out) {
  if (record == nullptr) return 0;
  // The order must be that of the PFX template: version, authSafe, then the MAC, which is left out
  // when null.
  std::vector<Der> members{der_of(::i2d_ASN1_INTEGER, record->version), der_content_info(record->authsafe)};
  if (record->mac != nullptr) members.push_back(der_of(i2d_PKCS12_MAC_DATA, record->mac));
  return emit(der_sequence(members), out);
}

Der der_content_info(const PKCS7* record) {
  if (record == nullptr || record->type == nullptr) return {};
  const Der type = der_of(::i2d_ASN1_OBJECT, PKCS7_written_type(record));
  if (const ASN1_OCTET_STRING* octets = PKCS7_get0_octets(record);
      octets != nullptr && PKCS7_type_nid(record) == Nid::pkcs7_data) {
    // For the content 01 02 03 the OCTET STRING is 04 03 01 02 03, the [0] around it A0 05 and
    // those five bytes, and with the 11 bytes of the data OID the whole is 30 12 and 18 bytes.
    return der_sequence(
        {type, der_element(explicit_content, der_element(tag::octet_string, bytes_of(*octets)))});
  }
  if (const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(record)) {
    return der_sequence({type, der_element(explicit_content, der_of(i2d_PKCS7_ENCRYPT, encrypted))});
  }
  return der_of(i2d_PKCS7, record);
}

// A null list counts as one without bags; otherwise the bags are written in list order.
Der der_safe_contents(const Stack<PKCS12_SAFEBAG>* bags) {
  std::vector<Der> members;
  if (bags != nullptr) {
    for (const PKCS12_SAFEBAG* bag : *bags) members.push_back(der_of(i2d_PKCS12_SAFEBAG, bag));
  }
  return der_sequence(members);
}

}  // namespace tarnwell
