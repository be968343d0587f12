// The controls of a CMC body (RFC 2797, 3.2): TaggedAttribute, whose values have the type that the
// attribute's object identifier gives them.
//
// The four codec operations follow the rules stated in pki/crmf/template.h, their entries those of
// frame/asn1/item.h.
#pragma once

#include "frame/object/nid.h"
#include "messages/cmc/control_values.h"
#include "pki/crmf/control.h"

namespace tarnwell {

/// The codec record of the values of a control: `CMP_STATUS_INFO` for `Nid::cmc_status_info`, an INTEGER for
/// `cmc_transaction_id`, `CMP_ADD_EXTENSIONS` for `cmc_add_extensions`, `CMP_REVOKE_REQUEST` for
/// `cmc_revoke_request`, an OCTET STRING for `cmc_sender_nonce`, `cmc_recipient_nonce`, `cmc_reg_info` and
/// `cmc_response_info`, and libcrypto's generic value for any other control.
const ASN1_METHOD* CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(Nid nid);

/// TaggedAttribute ::= SEQUENCE { bodyPartID BodyPartID, attrType OBJECT IDENTIFIER, attrValues SET OF
/// AttributeValue }. A new one holds an empty INTEGER, an empty object identifier and no values, and codes
/// them as generic values; whoever sets its type first sets `meth` to the record of that type.
struct CMP_TAGGED_ATTRIBUTE {
  Owned<ASN1_INTEGER> bodyPartID{allocated(::ASN1_INTEGER_new())};
  Owned<ASN1_OBJECT> attrType{allocated(::ASN1_OBJECT_new())};
  Nid nid = Nid::undef;  ///< The type's.
  const ASN1_METHOD* meth = ASN1_TYPE_asn1_meth();
  /// Values of the type that `meth` codes, released through it. DER writes them in the order of their
  /// encodings, whatever the order here (X.690, 11.6).
  Stack<void> attrValues;

  CMP_TAGGED_ATTRIBUTE() = default;
  CMP_TAGGED_ATTRIBUTE(const CMP_TAGGED_ATTRIBUTE&) = delete;
  CMP_TAGGED_ATTRIBUTE& operator=(const CMP_TAGGED_ATTRIBUTE&) = delete;
  ~CMP_TAGGED_ATTRIBUTE();
};

CMP_TAGGED_ATTRIBUTE* CMP_TAGGED_ATTRIBUTE_new();
void CMP_TAGGED_ATTRIBUTE_free(CMP_TAGGED_ATTRIBUTE* attribute);
TARNWELL_OWNED(CMP_TAGGED_ATTRIBUTE, CMP_TAGGED_ATTRIBUTE_free);
TARNWELL_STACK(CMP_TAGGED_ATTRIBUTE);
TARNWELL_ASN1_SET_OF(CMP_TAGGED_ATTRIBUTE);
int i2d_CMP_TAGGED_ATTRIBUTE(const CMP_TAGGED_ATTRIBUTE* attribute, uint8_t** out);
/// Reads the values with the record that the type's NID selects; a value that is not of that type fails.
CMP_TAGGED_ATTRIBUTE* d2i_CMP_TAGGED_ATTRIBUTE(CMP_TAGGED_ATTRIBUTE** slot, const uint8_t** in, long length);

}  // namespace tarnwell
