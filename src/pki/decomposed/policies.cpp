/*
 * Decomposes certificate policy values into records that own all their parts. The fill overloads
 * do the work for one record each, and the macros below wrap them into the public parse functions,
 * which nest as the ASN.1 does: policy list, policy, qualifier list, qualifier, user notice,
 * notice reference. A failure at any depth drops the records built so far and climbs to the
 * outermost call, each level adding its own entries. The lookup of signing tool classes at the end
 * works on dotted text alone and shares nothing with the rest.
 */
#include "pki/decomposed/policies.h"

#include <array>
#include <string>
#include <string_view>

#include "frame/asn1/numbers.h"
#include "pki/decomposed/values.h"

namespace tarnwell {
namespace {

using decomposed::complete;
using decomposed::Fault;
using decomposed::take;
using decomposed::take_required;

/// "1,2,300": the text grows with the numbers, however many and however long they are.
Owned<BUFFER> numbers_text(const STACK_OF(ASN1_INTEGER) * numbers) {
  // libcrypto counts a null stack as -1, so this one test covers a missing and an empty list, and
  // must come before the dereference below.
  if (sk_ASN1_INTEGER_num(numbers) <= 0) return nullptr;
  std::string text;
  for (const ASN1_INTEGER* number : decomposed::items_of<ASN1_INTEGER>(*numbers)) {
    if (!text.empty()) text += ',';
    text += integer_text(number, IntegerForm::decimal);
  }
  return make_buffer(bytes_of(text));
}

Fault fill(CADB_NOTICE_REF& record, const NOTICEREF& reference) {
  if (!take(record.organization, reference.organization, ASN1_STRING_parse)) return Cause{Lib::cadb};
  record.numbers = numbers_text(reference.noticenos);
  return complete;
}

Fault fill(CADB_USER_NOTICE& record, const USERNOTICE& notice) {
  if (!take(record.noticeRef, notice.noticeref, CADB_NOTICE_REF_parse) ||
      !take(record.explicitText, notice.exptext, ASN1_STRING_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

// The nid must be known before the value is touched, because qualifier.d is a union and the nid
// alone tells which member is live. Any other qualifier, an unregistered one included, still
// succeeds: it keeps its id and leaves the value at monostate.
Fault fill(CADB_POLICY_QUALIFIER& record, const POLICYQUALINFO& qualifier) {
  if (!take_required(record.id, qualifier.pqualid, ASN1_OBJECT_parse)) return Cause{Lib::cadb};
  record.nid = record.id->nid;
  if (record.nid == Nid::qualifier_cps) {
    Owned<ATTRIBUTE> uri;
    // A qualifier that names its kind but carries no value fails, so a record with one of these
    // two nids always holds its value.
    if (!take_required(uri, qualifier.d.cpsuri, ASN1_STRING_parse)) return Cause{Lib::cadb};
    record.value = std::move(uri);
  } else if (record.nid == Nid::qualifier_user_notice) {
    Owned<CADB_USER_NOTICE> notice;
    if (!take_required(notice, qualifier.d.usernotice, CADB_USER_NOTICE_parse)) return Cause{Lib::cadb};
    record.value = std::move(notice);
  }
  return complete;
}

Fault fill(CADB_POLICY_INFO& record, const POLICYINFO& policy) {
  if (!take_required(record.policy, policy.policyid, ASN1_OBJECT_parse) ||
      !take(record.qualifiers, policy.qualifiers, CADB_POLICY_QUALIFIERS_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

Fault fill(CADB_POLICY_MAPPING& record, const POLICY_MAPPING& mapping) {
  if (!take_required(record.issuerDomainPolicy, mapping.issuerDomainPolicy, ASN1_OBJECT_parse) ||
      !take_required(record.subjectDomainPolicy, mapping.subjectDomainPolicy, ASN1_OBJECT_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

Fault fill(CADB_POLICY_CONSTRAINTS& record, const POLICY_CONSTRAINTS& constraints) {
  // int_of gives 0 for null, and 0 is a real constraint that takes effect at once. The test keeps
  // an absent number at -1, apart from an encoded 0.
  if (constraints.requireExplicitPolicy != nullptr) {
    record.requireExplicitPolicy = int_of(constraints.requireExplicitPolicy);
  }
  if (constraints.inhibitPolicyMapping != nullptr) {
    record.inhibitPolicyMapping = int_of(constraints.inhibitPolicyMapping);
  }
  return complete;
}

}  // namespace

// Every fill here has the same name; the parameter type of parse_record picks the overload for the
// record and source given.
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_NOTICE_REF, NOTICEREF, fill, CADB_NOTICE_REF_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_USER_NOTICE, USERNOTICE, fill, CADB_USER_NOTICE_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_POLICY_QUALIFIER, POLICYQUALINFO, fill, CADB_POLICY_QUALIFIER_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_POLICY_INFO, POLICYINFO, fill, CADB_POLICY_INFO_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_POLICY_MAPPING, POLICY_MAPPING, fill, CADB_POLICY_MAPPING_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_POLICY_CONSTRAINTS, POLICY_CONSTRAINTS, fill,
                              CADB_POLICY_CONSTRAINTS_parse)

Stack<CADB_POLICY_QUALIFIER>* CADB_POLICY_QUALIFIERS_parse(const STACK_OF(POLICYQUALINFO) * qualifiers) {
  // When a qualifier fails, its own entry is followed by one with the item code and
  // internal_error, then by one with the list code and Lib::cadb.
  return decomposed::parse_list(
      qualifiers, CADB_POLICY_QUALIFIER_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_POLICY_QUALIFIER_parse});
}

Stack<CADB_POLICY_INFO>* CADB_CERT_POLICIES_parse(const CERTIFICATEPOLICIES* policies) {
  return decomposed::parse_list(
      policies, CADB_POLICY_INFO_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_POLICY_INFO_parse});
}

Stack<CADB_POLICY_MAPPING>* CADB_POLICY_MAPPINGS_parse(const POLICY_MAPPINGS* mappings) {
  return decomposed::parse_list(
      mappings, CADB_POLICY_MAPPING_parse,
      {CadbFunction::CADB_CERT_POLICIES_parse, CadbFunction::CADB_POLICY_MAPPING_parse});
}

int CADB_CERTIFICATE_POLICIES_oid2class(const char* dotted) {
  // The classes of signing tools of the Russian qualified-certificate rules: KC1, KC2, KC3, KB1, KB2, KA1.
  static constexpr std::array<std::string_view, 6> classes{
      "1.2.643.100.113.1", "1.2.643.100.113.2", "1.2.643.100.113.3",
      "1.2.643.100.113.4", "1.2.643.100.113.5", "1.2.643.100.113.6",
  };
  // Must precede the loop, since comparing a string_view with a null pointer is undefined.
  if (dotted == nullptr) return 0;
  for (size_t index = 0; index < classes.size(); ++index) {
    // The whole text must match, so a text ending in .10 is not taken for .1. The class is the
    // position plus one: "1.2.643.100.113.3" sits at index 2 and gives 3.
    if (classes[index] == dotted) return static_cast<int>(index) + 1;
  }
  return 0;
}

}  // namespace tarnwell
