// The methods of the standard extensions whose values are libcrypto's own ASN.1 types (RFC 5280, 4.2 and
// 5.2-5.3; Netscape certificate extensions), registered at the library's start.
#include <initializer_list>

#include "frame/asn1/item.h"
#include "frame/upcalls.h"
#include "pki/extensions/authority_keyid.h"
#include "pki/extensions/biometric.h"
#include "pki/extensions/bits.h"
#include "pki/extensions/directory_attributes.h"
#include "pki/extensions/distribution_points.h"
#include "pki/extensions/general_name.h"
#include "pki/extensions/info_access.h"
#include "pki/extensions/issuing_dist_point.h"
#include "pki/extensions/key_identifier.h"
#include "pki/extensions/method.h"
#include "pki/extensions/name_constraints.h"
#include "pki/extensions/policies.h"
#include "pki/extensions/policy_constraints.h"
#include "pki/extensions/policy_mappings.h"
#include "pki/extensions/sign_tool.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/slots.h"
#include "pki/extensions/strings.h"
#include "pki/extensions/sxnet.h"
#include "pki/extensions/usage.h"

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
          .d2i = read_item_slot<item>,
          .i2d = write_value<item>};
}

template <class T, char* (*i2s)(const X509V3_EXT_METHOD*, const T*)>
char* i2s_slot(const X509V3_EXT_METHOD* method, void* value) {
  return i2s(method, static_cast<const T*>(value));
}

template <class T, T* (*s2i)(const X509V3_EXT_METHOD*, X509V3_CTX*, const char*)>
void* s2i_slot(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text) {
  return s2i(method, context, text);
}

/// `method` with the slots that show and read its value, and their data, taken from `text`.
constexpr X509V3_EXT_METHOD with_text(X509V3_EXT_METHOD method, const X509V3_EXT_METHOD& text) {
  method.i2s = text.i2s;
  method.s2i = text.s2i;
  method.i2v = text.i2v;
  method.i2r = text.i2r;
  method.usr_data = text.usr_data;
  method.a2i = text.a2i;
  return method;
}

constexpr X509V3_EXT_METHOD end_of_list{.ext_nid = end_of_methods};
constexpr ExtFlag multiline = ExtFlag::multiline;

constexpr X509V3_EXT_METHOD ia5_string_method(Nid nid) {
  return with_text(method_of<::ASN1_IA5STRING_it>(nid),
                   {.i2s = i2s_slot<ASN1_IA5STRING, i2s_ASN1_IA5STRING>,
                    .s2i = s2i_slot<ASN1_IA5STRING, s2i_ASN1_IA5STRING>});
}

/// The INTEGER extensions, which differ in how they print.
template <int (*i2r)(const X509V3_EXT_METHOD*, const ASN1_INTEGER*, BIO*, int)>
constexpr X509V3_EXT_METHOD integer_method(Nid nid) {
  return with_text(method_of<::ASN1_INTEGER_it>(nid), {.i2r = i2r_slot<ASN1_INTEGER, i2r>});
}

constexpr X509V3_EXT_METHOD v3_ns_ia5_list[] = {
    ia5_string_method(Nid::netscape_base_url),          ia5_string_method(Nid::netscape_revocation_url),
    ia5_string_method(Nid::netscape_ca_revocation_url), ia5_string_method(Nid::netscape_renewal_url),
    ia5_string_method(Nid::netscape_ca_policy_url),     ia5_string_method(Nid::netscape_ssl_server_name),
    ia5_string_method(Nid::netscape_comment),           end_of_list,
};

/// The GeneralNames extensions (RFC 5280, 4.2.1.6, 4.2.1.7 and 5.3.3), one name a line.
constexpr X509V3_EXT_METHOD general_names_method(Nid nid) {
  return with_text(method_of<::GENERAL_NAMES_it>(nid, multiline),
                   {.i2v = i2v_slot<GENERAL_NAMES, i2v_GENERAL_NAMES>});
}

constexpr X509V3_EXT_METHOD v3_alt[] = {
    general_names_method(Nid::subject_alt_name),
    general_names_method(Nid::issuer_alt_name),
    end_of_list,
};

// Russian qualified certificates: SubjectSignTool ::= UTF8String.
constexpr X509V3_EXT_METHOD v3_utf8string_list[] = {
    with_text(method_of<::ASN1_UTF8STRING_it>(Nid::subject_sign_tool),
              {.i2s = i2s_slot<ASN1_UTF8STRING, i2s_ASN1_UTF8STRING>,
               .s2i = s2i_slot<ASN1_UTF8STRING, s2i_ASN1_UTF8STRING>}),
    end_of_list,
};

constexpr X509V3_EXT_METHOD v3_bcons = with_text(method_of<::BASIC_CONSTRAINTS_it>(Nid::basic_constraints),
                                                 {.i2v = i2v_slot<BASIC_CONSTRAINTS, i2v_BASIC_CONSTRAINTS>});
constexpr X509V3_EXT_METHOD v3_nscert =
    with_text(method_of<::ASN1_BIT_STRING_it>(Nid::netscape_cert_type),
              {.i2v = i2v_slot<ASN1_BIT_STRING, i2v_ASN1_BIT_STRING>, .usr_data = ns_cert_type_table});
constexpr X509V3_EXT_METHOD v3_key_usage =
    with_text(method_of<::ASN1_BIT_STRING_it>(Nid::key_usage),
              {.i2v = i2v_slot<ASN1_BIT_STRING, i2v_ASN1_BIT_STRING>, .usr_data = key_usage_type_table});
constexpr X509V3_EXT_METHOD v3_ext_ku =
    with_text(method_of<::EXTENDED_KEY_USAGE_it>(Nid::extended_key_usage, multiline),
              {.i2v = i2v_slot<EXTENDED_KEY_USAGE, i2v_ext_ku>});
constexpr X509V3_EXT_METHOD v3_skey_id =
    with_text(method_of<::ASN1_OCTET_STRING_it>(Nid::subject_key_identifier),
              {.i2s = i2s_slot<ASN1_OCTET_STRING, i2s_ASN1_OCTET_STRING>,
               .s2i = s2i_slot<ASN1_OCTET_STRING, s2i_skey_id>,
               .a2i = a2i_SUBJECT_KEYID});
constexpr X509V3_EXT_METHOD v3_pkey_usage_period =
    with_text(method_of<::PKEY_USAGE_PERIOD_it>(Nid::private_key_usage_period),
              {.i2r = i2r_slot<PKEY_USAGE_PERIOD, i2r_PKEY_USAGE_PERIOD>});
constexpr X509V3_EXT_METHOD v3_crl_num = integer_method<i2r_crl_number>(Nid::crl_number);
constexpr X509V3_EXT_METHOD v3_sxnet =
    with_text(method_of<::SXNET_it>(Nid::strong_extranet_id, multiline), {.i2r = i2r_slot<SXNET, sxnet_i2r>});
constexpr X509V3_EXT_METHOD v3_crl_reason =
    with_text(method_of<::ASN1_ENUMERATED_it>(Nid::crl_reason),
              {.i2s = i2s_slot<ASN1_ENUMERATED, i2s_ASN1_ENUMERATED_TABLE>, .usr_data = crl_reasons});
constexpr X509V3_EXT_METHOD v3_cpols =
    with_text(method_of<::CERTIFICATEPOLICIES_it>(Nid::certificate_policies),
              {.i2r = i2r_slot<CERTIFICATEPOLICIES, i2r_certpol>});
/// The record of crlDistributionPoints and freshestCRL, which have the same syntax (RFC 5280, 4.2.1.15).
constexpr X509V3_EXT_METHOD distribution_points_method(Nid nid) {
  return with_text(method_of<::CRL_DIST_POINTS_it>(nid, multiline),
                   {.i2r = i2r_slot<CRL_DIST_POINTS, i2r_crld>, .usr_data = reason_flag_table});
}
constexpr X509V3_EXT_METHOD v3_crld = distribution_points_method(Nid::crl_distribution_points);
constexpr X509V3_EXT_METHOD v3_inhibit_any_policy = integer_method<i2r_inhibit_any>(Nid::inhibit_any_policy);
constexpr X509V3_EXT_METHOD v3_freshest_crl = distribution_points_method(Nid::freshest_crl);
constexpr X509V3_EXT_METHOD v3_delta_crl_indicator = integer_method<i2r_delta_crl_indicator>(Nid::delta_crl);
constexpr X509V3_EXT_METHOD v3_certificate_issuer = general_names_method(Nid::certificate_issuer);
constexpr X509V3_EXT_METHOD v3_invdate = with_text(method_of<::ASN1_GENERALIZEDTIME_it>(Nid::invalidity_date),
                                                   {.i2r = i2r_slot<ASN1_GENERALIZEDTIME, i2r_invdate>});
constexpr X509V3_EXT_METHOD v3_hold_instruction = with_text(
    method_of<::ASN1_OBJECT_it>(Nid::hold_instruction_code), {.i2v = i2v_slot<ASN1_OBJECT, i2v_hold_inst>});
constexpr X509V3_EXT_METHOD v3_istool =
    printed_method<ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL_new, ISSUER_SIGN_TOOL_free, d2i_ISSUER_SIGN_TOOL,
                   i2d_ISSUER_SIGN_TOOL, i2r_istool>(Nid::issuer_sign_tool);
// RFC 6960, 4.2.2.2.1: the value of id-pkix-ocsp-nocheck is NULL.
constexpr X509V3_EXT_METHOD v3_ocsp_nocheck =
    printed_method<ASN1_TYPE, asn1_null_new, asn1_null_free, d2i_asn1_null, i2d_asn1_null, i2r_asn1_null>(
        Nid::ocsp_no_check);
// The name of a Microsoft certificate template: a string of its own type, a BMPString in practice.
constexpr X509V3_EXT_METHOD v3_asn1_string_list[] = {
    {
        .ext_nid = Nid::ms_certificate_type,
        .ext_new = new_slot<ASN1_STRING, string_new>,
        .ext_free = free_slot<ASN1_STRING, ::ASN1_STRING_free>,
        .d2i = d2i_slot<ASN1_STRING, d2i_ASN1_PRINTABLE>,
        .i2d = i2d_slot<ASN1_STRING, i2d_ASN1_PRINTABLE>,
        .i2s = i2s_slot<ASN1_STRING, i2s_ASN1_STRING>,
        .s2i = s2i_slot<ASN1_STRING, s2i_ASN1_STRING>,
    },
    end_of_list,
};

}  // namespace

int X509V3_add_standard_extensions() {
  X509V3_EXT_add_list(v3_ns_ia5_list);
  X509V3_EXT_add_list(v3_alt);
  X509V3_EXT_add_list(v3_utf8string_list);
  for (const X509V3_EXT_METHOD* method : {&v3_bcons,
                                          &v3_nscert,
                                          &v3_key_usage,
                                          &v3_ext_ku,
                                          &v3_skey_id,
                                          &v3_akey_id,
                                          &v3_akey_id_deprecated,
                                          &v3_pkey_usage_period,
                                          &v3_crl_num,
                                          &v3_sxnet,
                                          &v3_crl_reason,
                                          &v3_cpols,
                                          &v3_crld,
                                          &v3_inhibit_any_policy,
                                          &v3_freshest_crl,
                                          &v3_polmaps,
                                          &v3_policy_constraints,
                                          &v3_name_constraints,
                                          &v3_subj_dir_attrs,
                                          &v3_delta_crl_indicator,
                                          &v3_certificate_issuer,
                                          &v3_invdate,
                                          &v3_hold_instruction,
                                          &v3_issuing_dist_point,
                                          &v3_auth_info_access,
                                          &v3_subj_info_access,
                                          &v3_mdprei_reg_cert,
                                          &v3_validata_prev_cert,
                                          &v3_bio_info,
                                          &v3_istool,
                                          &v3_ocsp_nocheck}) {
    X509V3_EXT_add(method);
  }
  X509V3_EXT_add_list(v3_asn1_string_list);
  return 1;
}

}  // namespace tarnwell
