// Certificate policies (RFC 5280, 4.2.1.4), and the policy mappings and constraints that govern them
// (4.2.1.5, 4.2.1.11), as plain records.
#pragma once

#include <variant>

#include "frame/base/buffer.h"
#include "frame/object/oid_record.h"
#include "frame/text/attribute.h"
#include "pki/decomposed/record.h"
#include "pki/extensions/policy_constraints.h"
#include "pki/extensions/policy_mappings.h"

namespace tarnwell {

/// NoticeReference. `numbers` is text: the noticeNumbers in decimal, joined by commas without blanks, as
/// "1,2,300"; a negative number has a "-". Absent when there are none.
struct CADB_NOTICE_REF {
  Owned<ATTRIBUTE> organization;
  Owned<BUFFER> numbers;
};
TARNWELL_DECOMPOSED(CADB_NOTICE_REF, NOTICEREF);

/// UserNotice; either part may be absent.
struct CADB_USER_NOTICE {
  Owned<CADB_NOTICE_REF> noticeRef;
  Owned<ATTRIBUTE> explicitText;
};
TARNWELL_DECOMPOSED(CADB_USER_NOTICE, USERNOTICE);

/// PolicyQualifierInfo. The value is an ATTRIBUTE with the URI for id-qt-cps, a CADB_USER_NOTICE for
/// id-qt-unotice, and none for another qualifier.
struct CADB_POLICY_QUALIFIER {
  Owned<CADB_OID> id;
  Nid nid = Nid::undef;
  std::variant<std::monostate, Owned<ATTRIBUTE>, Owned<CADB_USER_NOTICE>> value;
};
TARNWELL_DECOMPOSED(CADB_POLICY_QUALIFIER, POLICYQUALINFO);

Stack<CADB_POLICY_QUALIFIER>* CADB_POLICY_QUALIFIERS_parse(const STACK_OF(POLICYQUALINFO) * qualifiers);

/// PolicyInformation; `qualifiers` is absent when the policy has none.
struct CADB_POLICY_INFO {
  Owned<CADB_OID> policy;
  Owned<Stack<CADB_POLICY_QUALIFIER>> qualifiers;
};
TARNWELL_DECOMPOSED(CADB_POLICY_INFO, POLICYINFO);

/// The certificatePolicies value.
Stack<CADB_POLICY_INFO>* CADB_CERT_POLICIES_parse(const CERTIFICATEPOLICIES* policies);

/// PolicyMappings: each mapping's two policies.
struct CADB_POLICY_MAPPING {
  Owned<CADB_OID> issuerDomainPolicy;
  Owned<CADB_OID> subjectDomainPolicy;
};
TARNWELL_DECOMPOSED(CADB_POLICY_MAPPING, POLICY_MAPPING);

Stack<CADB_POLICY_MAPPING>* CADB_POLICY_MAPPINGS_parse(const POLICY_MAPPINGS* mappings);

/// PolicyConstraints: each number -1 when absent; one beyond an `int` reads as `INT_MAX`.
struct CADB_POLICY_CONSTRAINTS {
  int requireExplicitPolicy = -1;
  int inhibitPolicyMapping = -1;
};
TARNWELL_DECOMPOSED(CADB_POLICY_CONSTRAINTS, POLICY_CONSTRAINTS);

/// The class, 1 to 6, of the Russian policies of signing tools KC1 to KA1, whose OIDs are
/// 1.2.643.100.113.1 to .6; 0 for any other text, a longer one included, and for null.
int CADB_CERTIFICATE_POLICIES_oid2class(const char* dotted);

}  // namespace tarnwell
