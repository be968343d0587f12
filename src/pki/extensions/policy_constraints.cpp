#include "pki/extensions/policy_constraints.h"

#include "frame/asn1/item.h"
#include "frame/asn1/numbers.h"
#include "frame/error/codes/x509v3.h"
#include "ossl/number.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"

namespace tarnwell {
namespace {

/// Replaces the member's INTEGER by one of the count, unless the count is negative.
void set_count(ASN1_INTEGER*& member, int count) {
  if (count < 0) return;
  Owned<ASN1_INTEGER> integer{allocated(::ASN1_INTEGER_new())};
  completed(::ASN1_INTEGER_set(integer.get(), count));
  ::ASN1_INTEGER_free(member);
  member = integer.release();
}

/// SkipCerts ::= INTEGER (0..MAX), written in decimal whatever its size.
std::string count_line(int indent, const char* label, const ASN1_INTEGER* count) {
  if (count == nullptr) return {};
  return spaces(indent) + label + integer_text(count, IntegerForm::decimal) + "\n";
}

}  // namespace

// clang-format off
// RFC 5280, 4.2.1.11: PolicyConstraints ::= SEQUENCE { requireExplicitPolicy [0] SkipCerts OPTIONAL,
//   inhibitPolicyMapping [1] SkipCerts OPTIONAL }, the module's tags IMPLICIT. The engine reads such a
// member by its tag as its universal type, and leaves the input as it is.
ASN1_SEQUENCE(POLICY_CONSTRAINTS) = {
    ASN1_IMP_OPT(POLICY_CONSTRAINTS, requireExplicitPolicy, ASN1_INTEGER, 0),
    ASN1_IMP_OPT(POLICY_CONSTRAINTS, inhibitPolicyMapping, ASN1_INTEGER, 1),
} ASN1_SEQUENCE_END(POLICY_CONSTRAINTS)

TARNWELL_ITEM_FUNCTIONS(POLICY_CONSTRAINTS);
// clang-format on

int POLICY_CONSTRAINTS_set(POLICY_CONSTRAINTS* value, int requireExplicitPolicy, int inhibitPolicyMapping) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (value == nullptr) return fail(X509V3Reason::extension_setting_error);
  if (requireExplicitPolicy < 0 && inhibitPolicyMapping < 0) {
    return fail(Reason::internal_error, X509V3Reason::extension_setting_error);
  }
  set_count(value->requireExplicitPolicy, requireExplicitPolicy);
  set_count(value->inhibitPolicyMapping, inhibitPolicyMapping);
  return 1;
}

int i2r_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD*, const POLICY_CONSTRAINTS* value, BIO* out, int indent) {
  if (value == nullptr) return 1;
  write_text(out, count_line(indent, "Require Explicit Policy: ", value->requireExplicitPolicy) +
                      count_line(indent, "Inhibit Policy Mapping:  ", value->inhibitPolicyMapping));
  return 1;
}

constinit const X509V3_EXT_METHOD v3_policy_constraints =
    printed_method<POLICY_CONSTRAINTS, POLICY_CONSTRAINTS_new, POLICY_CONSTRAINTS_free,
                   d2i_POLICY_CONSTRAINTS, i2d_POLICY_CONSTRAINTS, i2r_POLICY_CONSTRAINTS>(
        Nid::policy_constraints);

}  // namespace tarnwell
