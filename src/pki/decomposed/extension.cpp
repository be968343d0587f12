#include "pki/decomposed/extension.h"

#include <algorithm>

#include "frame/asn1/numbers.h"
#include "pki/extensions/directory_attributes.h"
#include "pki/extensions/simple.h"

namespace tarnwell {
namespace {

template <class Converter>
struct ConverterTypes;

template <class Result, class Source>
struct ConverterTypes<Result* (*)(const Source*)> {
  using result = Result;
  using source = Source;
};

/// The value, of the type that the extension's method reads, decomposed by `parse`; none when it does not
/// decompose.
template <auto parse>
V3extValue decomposed_by(const void* value) {
  using Types = ConverterTypes<decltype(parse)>;
  Owned<typename Types::result> result{parse(static_cast<const typename Types::source*>(value))};
  if (!result) return {};
  return result;
}

V3extValue time_of(const void* value) {
  OwnedTime time{ASN1_TIME_parse(static_cast<const ASN1_TIME*>(value))};
  if (!time) return {};
  return time;
}

V3extValue word_of(const void* value) {
  return static_cast<int>(ASN1_BIT_STRING_get_word(static_cast<const ASN1_BIT_STRING*>(value)));
}

V3extValue enumerated_of(const void* value) {
  return int_of_enumerated(static_cast<const ASN1_ENUMERATED*>(value));
}

V3extValue integer_of(const void* value) { return int_of(static_cast<const ASN1_INTEGER*>(value)); }

struct Decomposition {
  Nid nid;
  V3extValue (*decompose)(const void* value);
};

// The NIDs of the extensions that have a decomposed form; the value is the type that each one's method of
// pki/extensions/ reads.
constexpr Decomposition decompositions[] = {
    {Nid::netscape_cert_type, word_of},
    {Nid::netscape_base_url, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_revocation_url, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_ca_revocation_url, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_renewal_url, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_ca_policy_url, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_ssl_server_name, decomposed_by<ASN1_STRING_parse>},
    {Nid::netscape_comment, decomposed_by<ASN1_STRING_parse>},
    {Nid::subject_key_identifier, decomposed_by<OCTET_STRING_parse>},
    {Nid::key_usage, word_of},
    {Nid::private_key_usage_period, decomposed_by<CADB_PKEY_USAGE_PERIOD_parse>},
    {Nid::subject_alt_name, decomposed_by<CADB_GENERAL_NAMES_parse>},
    {Nid::issuer_alt_name, decomposed_by<CADB_GENERAL_NAMES_parse>},
    {Nid::basic_constraints, decomposed_by<CADB_BASIC_CONSTRAINTS_parse>},
    {Nid::crl_number, decomposed_by<ASN1_INTEGER_parse>},
    {Nid::certificate_policies, decomposed_by<CADB_CERT_POLICIES_parse>},
    {Nid::authority_key_identifier, decomposed_by<CADB_AUTHORITY_KEYID_parse>},
    {Nid::crl_distribution_points, decomposed_by<CADB_CRL_DIST_POINTS_parse>},
    {Nid::extended_key_usage, decomposed_by<CADB_EXT_KEY_USAGE_parse>},
    {Nid::delta_crl, decomposed_by<ASN1_INTEGER_parse>},
    {Nid::crl_reason, enumerated_of},
    {Nid::invalidity_date, time_of},
    {Nid::inhibit_any_policy, integer_of},
    {Nid::freshest_crl, decomposed_by<CADB_CRL_DIST_POINTS_parse>},
    {Nid::policy_mappings, decomposed_by<CADB_POLICY_MAPPINGS_parse>},
    {Nid::policy_constraints, decomposed_by<CADB_POLICY_CONSTRAINTS_parse>},
    {Nid::name_constraints, decomposed_by<CADB_NAME_CONSTRAINTS_parse>},
    {Nid::authority_info_access, decomposed_by<CADB_ACCESS_DESCRIPTIONS_parse>},
    {Nid::subject_info_access, decomposed_by<CADB_ACCESS_DESCRIPTIONS_parse>},
    {Nid::issuing_distribution_point, decomposed_by<CADB_ISSUING_DIST_POINT_parse>},
    {Nid::hold_instruction_code, decomposed_by<ASN1_OBJECT_parse>},
    {Nid::certificate_issuer, decomposed_by<CADB_GENERAL_NAMES_parse>},
    {Nid::subject_directory_attributes, decomposed_by<CADB_ATTRIBUTES_parse>},
    {Nid::md_prei_registration_certificate, decomposed_by<CADB_AUTHORITY_KEYID_parse>},
    {Nid::validata_previous_certificate, decomposed_by<CADB_AUTHORITY_KEYID_parse>},
    {Nid::biometric_info, decomposed_by<CADB_BIOMETRIC_INFO_parse>},
    {Nid::subject_sign_tool, decomposed_by<ASN1_STRING_parse>},
    {Nid::issuer_sign_tool, decomposed_by<CADB_ISSUER_SIGN_TOOL_parse>},
    {Nid::ms_certificate_type, decomposed_by<ASN1_STRING_parse>},
};

const Decomposition* decomposition_of(Nid nid) {
  const auto* found = std::ranges::find(decompositions, nid, &Decomposition::nid);
  return found == std::end(decompositions) ? nullptr : found;
}

}  // namespace

CADB_V3EXT* CADB_V3EXT_new() { return new CADB_V3EXT; }

void CADB_V3EXT_free(CADB_V3EXT* extension) { delete extension; }

CADB_V3EXT* CADB_V3EXT_parse(const V3EXT* entry) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_V3EXT_parse};
  if (entry == nullptr) return fail(Reason::internal_error);

  Owned<CADB_V3EXT> record{CADB_V3EXT_new()};
  record->critical = entry->critical;
  record->nid = entry->nid;
  if (!entry->oid.empty()) record->oid = make_buffer(bytes_of(entry->oid));

  if (entry->value == nullptr) {
    record->unknown = 1;
    if (entry->raw) record->raw = make_buffer(bytes_of(*entry->raw));
    return record.release();
  }
  // A whole extension, which has no NID, lands here too: it has no decomposed form.
  const Decomposition* decomposition = decomposition_of(entry->nid);
  if (decomposition == nullptr) {
    record->unknown = 1;
    return record.release();
  }
  record->value = decomposition->decompose(entry->value);
  if (std::holds_alternative<std::monostate>(record->value)) return fail(Reason::internal_error);
  record->decoded = 1;
  return record.release();
}

Stack<CADB_V3EXT>* CADB_V3EXT_parse_extensions(const V3EXTS* entries) {
  return decomposed::parse_list(
      entries, CADB_V3EXT_parse,
      {CadbFunction::CADB_V3EXT_parse_extensions, CadbFunction::CADB_V3EXT_parse_extensions});
}

Stack<CADB_V3EXT>* CADB_V3EXT_free_extensions(Stack<CADB_V3EXT>* extensions) {
  sk_CADB_V3EXT_pop_free(extensions, CADB_V3EXT_free);
  return nullptr;
}

int CADB_V3EXT_index_by_nid(const Stack<CADB_V3EXT>* extensions, Nid nid) {
  for (int index = 0; index < sk_CADB_V3EXT_num(extensions); ++index) {
    if (sk_CADB_V3EXT_value(extensions, index)->nid == nid) return index;
  }
  return -1;
}

CADB_V3EXT* CADB_V3EXT_ext_by_nid(const Stack<CADB_V3EXT>* extensions, Nid nid) {
  return sk_CADB_V3EXT_value(extensions, CADB_V3EXT_index_by_nid(extensions, nid));
}

ASN1_TYPE* OCSP_NOCHECK_new() { return asn1_null_new(); }

ASN1_TYPE* OCSP_NOCHECK_free(ASN1_TYPE* value) {
  asn1_null_free(value);
  return nullptr;
}

}  // namespace tarnwell
