#include "pki/extensions/policy_mappings.h"

#include "frame/asn1/item.h"
#include "frame/asn1/set_of.h"
#include "frame/error/codes/x509v3.h"
#include "frame/object/registry.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"

namespace tarnwell {

// clang-format off
// RFC 5280, 4.2.1.5: PolicyMappings ::= SEQUENCE SIZE (1..MAX) OF SEQUENCE {
//   issuerDomainPolicy CertPolicyId, subjectDomainPolicy CertPolicyId }
ASN1_SEQUENCE(POLICY_MAPPING) = {
    ASN1_SIMPLE(POLICY_MAPPING, issuerDomainPolicy, ASN1_OBJECT),
    ASN1_SIMPLE(POLICY_MAPPING, subjectDomainPolicy, ASN1_OBJECT),
} ASN1_SEQUENCE_END(POLICY_MAPPING)

TARNWELL_ITEM_FUNCTIONS(POLICY_MAPPING);
// clang-format on

POLICY_MAPPINGS* POLICY_MAPPINGS_new() { return sk_POLICY_MAPPING_new_null(); }

void POLICY_MAPPINGS_free(POLICY_MAPPINGS* mappings) {
  sk_POLICY_MAPPING_pop_free(mappings, POLICY_MAPPING_free);
}

int i2d_POLICY_MAPPINGS(const POLICY_MAPPINGS* mappings, uint8_t** out) {
  return i2d_ASN1_SET(mappings, out, i2d_POLICY_MAPPING, tag::sequence, SetOrder::as_given);
}

POLICY_MAPPINGS* d2i_POLICY_MAPPINGS(POLICY_MAPPINGS** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET(slot, in, length, d2i_POLICY_MAPPING, POLICY_MAPPING_free, tag::sequence);
}

int POLICY_MAPPINGS_add(POLICY_MAPPINGS* mappings, const char* issuerPolicy, const char* subjectPolicy) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  // The code under which the builders report an object identifier that they cannot make.
  const Failure fail_to_name{Lib::x509v3, X509V3Function::a2i_GENERAL_NAME};
  if (mappings == nullptr || issuerPolicy == nullptr || subjectPolicy == nullptr) {
    return fail(X509V3Reason::extension_setting_error);
  }
  Owned<ASN1_OBJECT> issuer = OBJ_txt2obj(issuerPolicy);
  Owned<ASN1_OBJECT> subject = OBJ_txt2obj(subjectPolicy);
  if (!issuer || !subject) {
    fail_to_name(X509V3Reason::bad_object);
    return fail(X509V3Reason::extension_setting_error);
  }

  Owned<POLICY_MAPPING> mapping{POLICY_MAPPING_new()};
  ::ASN1_OBJECT_free(mapping->issuerDomainPolicy);
  mapping->issuerDomainPolicy = issuer.release();
  ::ASN1_OBJECT_free(mapping->subjectDomainPolicy);
  mapping->subjectDomainPolicy = subject.release();
  mappings->adopt(std::move(mapping));
  return 1;
}

int i2r_polmaps(const X509V3_EXT_METHOD*, const POLICY_MAPPINGS* mappings, BIO* out, int indent) {
  const int count = sk_POLICY_MAPPING_num(mappings);
  for (int i = 0; i < count; ++i) {
    const POLICY_MAPPING* mapping = sk_POLICY_MAPPING_value(mappings, i);
    if (count > 1) write_indented(out, indent, "[" + std::to_string(i + 1) + "]\n");
    if (mapping->issuerDomainPolicy != nullptr) {
      write_indented(out, indent,
                     "Issuer Domain Policy:  " + long_name_or_oid(mapping->issuerDomainPolicy) + "\n");
    }
    if (mapping->subjectDomainPolicy != nullptr) {
      write_indented(out, indent,
                     "Subject Domain Policy: " + long_name_or_oid(mapping->subjectDomainPolicy) + "\n");
    }
  }
  return 1;
}

constinit const X509V3_EXT_METHOD v3_polmaps =
    printed_method<POLICY_MAPPINGS, POLICY_MAPPINGS_new, POLICY_MAPPINGS_free, d2i_POLICY_MAPPINGS,
                   i2d_POLICY_MAPPINGS, i2r_polmaps>(Nid::policy_mappings);

}  // namespace tarnwell
