// Error codes of Lib::asn1: the DER codecs.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_ASN1_FUNCTIONS(X) X(117, ASN1_TYPE_get_octetstring_oid, nullptr)
TARNWELL_ERROR_CODES(Asn1Function, TARNWELL_ASN1_FUNCTIONS);

#define TARNWELL_ASN1_REASONS(X) X(110, data_is_wrong, "data is wrong")
TARNWELL_ERROR_CODES(Asn1Reason, TARNWELL_ASN1_REASONS);

inline void ERR_load_ASN1_strings() { ERR_load_strings(Lib::asn1, Asn1Function_texts, Asn1Reason_texts); }

}  // namespace tarnwell
