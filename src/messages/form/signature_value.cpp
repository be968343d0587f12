#include "messages/form/signature_value.h"

#include "frame/asn1/item.h"

namespace tarnwell {

// clang-format off
ASN1_SEQUENCE(FORM_SIGN) = {
    ASN1_SIMPLE(FORM_SIGN, signatureAlgorithm, X509_ALGOR),
    ASN1_SIMPLE(FORM_SIGN, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(FORM_SIGN)

TARNWELL_ITEM_FUNCTIONS(FORM_SIGN);
// clang-format on

}  // namespace tarnwell
