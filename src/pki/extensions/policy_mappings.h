// The policyMappings extension (RFC 5280, 4.2.1.5): its value type, DER codec, builder and text.
//
// The codecs follow the rules of pki/extensions/authority_keyid.h; a failed `d2i_` leaves the entry of
// frame/asn1/item.h. A new POLICY_MAPPING holds two empty identifiers. The list is a `Stack` of them,
// written as a SEQUENCE OF in its order.
#pragma once

#include "frame/base/stack.h"
#include "pki/extensions/method.h"

namespace tarnwell {

/// That the issuer's policy, in the subject's domain, is the subject's policy.
struct POLICY_MAPPING {
  ASN1_OBJECT* issuerDomainPolicy;
  ASN1_OBJECT* subjectDomainPolicy;
};

const ASN1_ITEM* POLICY_MAPPING_it();
POLICY_MAPPING* POLICY_MAPPING_new();
void POLICY_MAPPING_free(POLICY_MAPPING* record);
TARNWELL_OWNED(POLICY_MAPPING, POLICY_MAPPING_free);
int i2d_POLICY_MAPPING(const POLICY_MAPPING* record, uint8_t** out);
POLICY_MAPPING* d2i_POLICY_MAPPING(POLICY_MAPPING** slot, const uint8_t** in, long length);

TARNWELL_STACK(POLICY_MAPPING);
using POLICY_MAPPINGS = Stack<POLICY_MAPPING>;

/// A new empty list.
POLICY_MAPPINGS* POLICY_MAPPINGS_new();
/// Frees the list with its mappings; accepts null.
void POLICY_MAPPINGS_free(POLICY_MAPPINGS* mappings);
/// The length of the DER, 0 for null and for a list that cannot be written.
int i2d_POLICY_MAPPINGS(const POLICY_MAPPINGS* mappings, uint8_t** out);
/// A list read whole, which replaces the mappings of the list at `*slot`; on failure nothing changes. A
/// mapping that cannot be read leaves the entry of `d2i_POLICY_MAPPING`.
POLICY_MAPPINGS* d2i_POLICY_MAPPINGS(POLICY_MAPPINGS** slot, const uint8_t** in, long length);

/// Appends the mapping of the two policies, each a registered name or dotted text; 1, or 0 after an entry.
int POLICY_MAPPINGS_add(POLICY_MAPPINGS* mappings, const char* issuerPolicy, const char* subjectPolicy);

/// Each mapping as "Issuer Domain Policy:  " and "Subject Domain Policy: " lines with the policies' names,
/// headed by "[1]", "[2]" ... when there are several; 1.
int i2r_polmaps(const X509V3_EXT_METHOD* method, const POLICY_MAPPINGS* mappings, BIO* out, int indent);

extern const X509V3_EXT_METHOD v3_polmaps;

}  // namespace tarnwell
