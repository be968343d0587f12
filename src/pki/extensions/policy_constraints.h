// The policyConstraints extension (RFC 5280, 4.2.1.11): its value type, DER codec, setter and text.
//
// The codec follows the rules of pki/extensions/authority_keyid.h; a failed `d2i_` leaves the entry of
// frame/asn1/item.h. A new value has neither member.
#pragma once

#include "pki/extensions/method.h"

namespace tarnwell {

/// The number of certificates after which a path needs an acceptable policy, and after which policies may
/// no longer be mapped; each may be absent.
struct POLICY_CONSTRAINTS {
  ASN1_INTEGER* requireExplicitPolicy;
  ASN1_INTEGER* inhibitPolicyMapping;
};

const ASN1_ITEM* POLICY_CONSTRAINTS_it();
POLICY_CONSTRAINTS* POLICY_CONSTRAINTS_new();
void POLICY_CONSTRAINTS_free(POLICY_CONSTRAINTS* record);
TARNWELL_OWNED(POLICY_CONSTRAINTS, POLICY_CONSTRAINTS_free);
int i2d_POLICY_CONSTRAINTS(const POLICY_CONSTRAINTS* record, uint8_t** out);
POLICY_CONSTRAINTS* d2i_POLICY_CONSTRAINTS(POLICY_CONSTRAINTS** slot, const uint8_t** in, long length);

/// Each count that is not negative replaces its member; a negative one leaves it as it is. 1, or 0 after an
/// entry when both are negative.
int POLICY_CONSTRAINTS_set(POLICY_CONSTRAINTS* value, int requireExplicitPolicy, int inhibitPolicyMapping);

/// "Require Explicit Policy: 3" and "Inhibit Policy Mapping:  0", each for a member present, in decimal
/// whatever its size; 1.
int i2r_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD* method, const POLICY_CONSTRAINTS* value, BIO* out,
                           int indent);

extern const X509V3_EXT_METHOD v3_policy_constraints;

}  // namespace tarnwell
