// The methods of the standard extensions whose values are libcrypto's own ASN.1 types (RFC 5280, 4.2 and
// 5.2-5.3; Netscape certificate extensions), registered at the library's start.
#include <initializer_list>

#include "frame/asn1/item.h"
#include "frame/upcalls.h"
#include "pki/extensions/method.h"

namespace tarnwell {
namespace {

template <const ASN1_ITEM* (*item)()>
void* new_value() {
  return new_item<ASN1_VALUE>(item());
}

template <const ASN1_ITEM* (*item)()>
void free_value(void* value) {
  free_item(value, item());
}

// libcrypto's reader frees a caller's value when it fails, so a value read replaces the caller's instead.
template <const ASN1_ITEM* (*item)()>
void* read_value(void** slot, const uint8_t** in, long length) {
  ASN1_VALUE* read = nullptr;
  {
    const LibcryptoErrorScope scope;
    read = ::ASN1_item_d2i(nullptr, in, length, item());
  }
  if (read != nullptr && slot != nullptr) {
    if (*slot != nullptr) free_item(*slot, item());
    *slot = read;
  }
  return read;
}

template <const ASN1_ITEM* (*item)()>
int write_value(const void* value, uint8_t** out) {
  return encode_item(value, out, item());
}

/// The record of an extension whose value has libcrypto's type `item`. Its text slots come with the
/// builders and printers of the value.
template <const ASN1_ITEM* (*item)()>
constexpr X509V3_EXT_METHOD method_of(Nid nid, ExtFlag flags = ExtFlag::none) {
  return {.ext_nid = nid,
          .ext_flags = flags,
          .ext_new = new_value<item>,
          .ext_free = free_value<item>,
          .d2i = read_value<item>,
          .i2d = write_value<item>};
}

constexpr X509V3_EXT_METHOD end_of_list{.ext_nid = end_of_methods};
constexpr ExtFlag multiline = ExtFlag::multiline;

constexpr X509V3_EXT_METHOD v3_ns_ia5_list[] = {
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_base_url),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_revocation_url),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_ca_revocation_url),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_renewal_url),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_ca_policy_url),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_ssl_server_name),
    method_of<::ASN1_IA5STRING_it>(Nid::netscape_comment),
    end_of_list,
};

constexpr X509V3_EXT_METHOD v3_alt[] = {
    method_of<::GENERAL_NAMES_it>(Nid::subject_alt_name, multiline),
    method_of<::GENERAL_NAMES_it>(Nid::issuer_alt_name, multiline),
    end_of_list,
};

// Russian qualified certificates: SubjectSignTool ::= UTF8String.
constexpr X509V3_EXT_METHOD v3_utf8string_list[] = {
    method_of<::ASN1_UTF8STRING_it>(Nid::subject_sign_tool),
    end_of_list,
};

constexpr X509V3_EXT_METHOD v3_bcons = method_of<::BASIC_CONSTRAINTS_it>(Nid::basic_constraints);
constexpr X509V3_EXT_METHOD v3_nscert = method_of<::ASN1_BIT_STRING_it>(Nid::netscape_cert_type);
constexpr X509V3_EXT_METHOD v3_key_usage = method_of<::ASN1_BIT_STRING_it>(Nid::key_usage);
constexpr X509V3_EXT_METHOD v3_ext_ku =
    method_of<::EXTENDED_KEY_USAGE_it>(Nid::extended_key_usage, multiline);
constexpr X509V3_EXT_METHOD v3_pkey_usage_period =
    method_of<::PKEY_USAGE_PERIOD_it>(Nid::private_key_usage_period);
constexpr X509V3_EXT_METHOD v3_crl_num = method_of<::ASN1_INTEGER_it>(Nid::crl_number);
constexpr X509V3_EXT_METHOD v3_sxnet = method_of<::SXNET_it>(Nid::strong_extranet_id, multiline);
constexpr X509V3_EXT_METHOD v3_crl_reason = method_of<::ASN1_ENUMERATED_it>(Nid::crl_reason);
constexpr X509V3_EXT_METHOD v3_cpols = method_of<::CERTIFICATEPOLICIES_it>(Nid::certificate_policies);
constexpr X509V3_EXT_METHOD v3_crld =
    method_of<::CRL_DIST_POINTS_it>(Nid::crl_distribution_points, multiline);
constexpr X509V3_EXT_METHOD v3_inhibit_any_policy = method_of<::ASN1_INTEGER_it>(Nid::inhibit_any_policy);
constexpr X509V3_EXT_METHOD v3_freshest_crl = method_of<::CRL_DIST_POINTS_it>(Nid::freshest_crl, multiline);
constexpr X509V3_EXT_METHOD v3_delta_crl_indicator = method_of<::ASN1_INTEGER_it>(Nid::delta_crl);
constexpr X509V3_EXT_METHOD v3_certificate_issuer =
    method_of<::GENERAL_NAMES_it>(Nid::certificate_issuer, multiline);
constexpr X509V3_EXT_METHOD v3_invdate = method_of<::ASN1_GENERALIZEDTIME_it>(Nid::invalidity_date);
constexpr X509V3_EXT_METHOD v3_hold_instruction = method_of<::ASN1_OBJECT_it>(Nid::hold_instruction_code);

}  // namespace

int X509V3_add_standard_extensions() {
  X509V3_EXT_add_list(v3_ns_ia5_list);
  X509V3_EXT_add_list(v3_alt);
  X509V3_EXT_add_list(v3_utf8string_list);
  for (const X509V3_EXT_METHOD* method :
       {&v3_bcons, &v3_nscert, &v3_key_usage, &v3_ext_ku, &v3_pkey_usage_period, &v3_crl_num, &v3_sxnet,
        &v3_crl_reason, &v3_cpols, &v3_crld, &v3_inhibit_any_policy, &v3_freshest_crl,
        &v3_delta_crl_indicator, &v3_certificate_issuer, &v3_invdate, &v3_hold_instruction}) {
    X509V3_EXT_add(method);
  }
  return 1;
}

}  // namespace tarnwell
