#include "pki/extensions/policies.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/text/string_type.h"
#include "ossl/number.h"
#include "pki/extensions/lines.h"

namespace tarnwell {

TARNWELL_OWNED(POLICYQUALINFO, ::POLICYQUALINFO_free);
TARNWELL_OWNED(USERNOTICE, ::USERNOTICE_free);

namespace {

// RFC 5280, 4.2.1.4: DisplayText ::= CHOICE { ia5String, visibleString, bmpString, utf8String }, each of at
// most 200 characters.
constexpr size_t display_text_size = 200;

bool is_display_text_type(int type) {
  return type == V_ASN1_IA5STRING || type == V_ASN1_VISIBLESTRING || type == V_ASN1_BMPSTRING ||
         type == V_ASN1_UTF8STRING;
}

/// The CP1251 text as a DisplayText of the type; null when the type is none of its four.
Owned<ASN1_STRING> display_text(std::string_view text, int type) {
  if (!is_display_text_type(type)) return nullptr;
  Owned<ASN1_STRING> string{allocated(::ASN1_STRING_type_new(type))};
  // A length of 0 would mean "up to the first zero byte", which is also right for empty text.
  if (ASN1_STRING_assign(string.get(), text.data(), static_cast<int>(text.size()), type) == 0) return nullptr;
  return string;
}

/// Appends the qualifier, making the list when the policy has none.
void add_qualifier(POLICYINFO& policy, Owned<POLICYQUALINFO> qualifier) {
  if (policy.qualifiers == nullptr) policy.qualifiers = allocated(sk_POLICYQUALINFO_new_null());
  completed(sk_POLICYQUALINFO_push(policy.qualifiers, qualifier.get()) > 0);
  std::ignore = qualifier.release();
}

Owned<POLICYQUALINFO> new_qualifier(Nid nid) {
  Owned<POLICYQUALINFO> qualifier{allocated(::POLICYQUALINFO_new())};
  ::ASN1_OBJECT_free(qualifier->pqualid);
  qualifier->pqualid = OBJ_nid2obj(nid).release();
  return qualifier;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The number of a run of decimal digits, appended to `numbers`; false when it cannot be converted.
bool add_number(STACK_OF(ASN1_INTEGER) * numbers, std::string_view digits) {
  const std::string text{digits};
  const LibcryptoErrorScope scope;
  BIGNUM* read = nullptr;
  const int taken = ::BN_dec2bn(&read, text.c_str());
  const Owned<BIGNUM> number{read};
  if (taken != std::ssize(text)) return false;
  Owned<ASN1_INTEGER> integer{allocated(::BN_to_ASN1_INTEGER(number.get(), nullptr))};
  completed(sk_ASN1_INTEGER_push(numbers, integer.get()) > 0);
  std::ignore = integer.release();
  return true;
}

/// RFC 5280, 4.2.1.4: noticeNumbers, read as `POLICYINFO_add_unotice` describes. The reader never looks past
/// the end of the text: the character that ends the last run may be the end itself.
bool read_notice_numbers(std::string_view text, STACK_OF(ASN1_INTEGER) * numbers) {
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == ',') {
      ++at;
      continue;
    }
    if (!is_digit(c)) break;
    const size_t end = std::find_if_not(text.begin() + at, text.end(), is_digit) - text.begin();
    if (!add_number(numbers, text.substr(at, end - at))) return false;
    at = std::min(end + 1, text.size());
  }
  return true;
}

/// Writes the string's value in the output character set; false when it cannot be converted.
bool write_string(BIO* out, const ASN1_STRING* string) {
  return string == nullptr || BIO_write_asn1_string(out, string->type, string->data, string->length) != 0;
}

bool print_notice(BIO* out, const USERNOTICE& notice, int indent) {
  if (const NOTICEREF* reference = notice.noticeref) {
    write_indented(out, indent, "Organization: ");
    if (!write_string(out, reference->organization)) return false;
    const int count = sk_ASN1_INTEGER_num(reference->noticenos);
    std::string line = "\n" + spaces(indent) + (count > 1 ? "Numbers: " : "Number: ");
    for (int i = 0; i < count; ++i) {
      if (i > 0) line += ", ";
      line += integer_text(sk_ASN1_INTEGER_value(reference->noticenos, i), IntegerForm::decimal);
    }
    write_text(out, line + "\n");
  }
  if (notice.exptext != nullptr) {
    write_indented(out, indent, "Explicit Text: ");
    if (!write_string(out, notice.exptext)) return false;
    write_text(out, "\n");
  }
  return true;
}

bool print_qualifier(BIO* out, const POLICYQUALINFO& qualifier, int indent) {
  switch (OBJ_obj2nid(qualifier.pqualid)) {
    case Nid::qualifier_cps:
      write_indented(out, indent, "CPS: ");
      if (!write_string(out, qualifier.d.cpsuri)) return false;
      write_text(out, "\n");
      return true;
    case Nid::qualifier_user_notice:
      write_indented(out, indent, "User Notice:\n");
      return qualifier.d.usernotice == nullptr || print_notice(out, *qualifier.d.usernotice, indent + 2);
    default:
      write_indented(out, indent, "Unknown Qualifier: " + long_name_or_oid(qualifier.pqualid) + "\n");
      return true;
  }
}

}  // namespace

CERTIFICATEPOLICIES* CERT_POLICIES_new() { return allocated(::CERTIFICATEPOLICIES_new()); }

void CERT_POLICIES_free(CERTIFICATEPOLICIES* policies) { ::CERTIFICATEPOLICIES_free(policies); }

int POLICYINFO_set_oid(POLICYINFO* policy, const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (policy == nullptr || text == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<ASN1_OBJECT> object = OBJ_txt2obj(text);
  if (!object) return fail(X509V3Reason::extension_setting_error);
  ::ASN1_OBJECT_free(policy->policyid);
  policy->policyid = object.release();
  return 1;
}

int POLICYINFO_add_cps(POLICYINFO* policy, const char* uri) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (policy == nullptr || uri == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<POLICYQUALINFO> qualifier = new_qualifier(Nid::qualifier_cps);
  qualifier->d.cpsuri = make_asn1_string(V_ASN1_IA5STRING, bytes_of(uri)).release();
  add_qualifier(*policy, std::move(qualifier));
  return 1;
}

int POLICYINFO_add_unotice(POLICYINFO* policy, const char* organization, int organizationType,
                           const char* numbers, const char* explicitText, int explicitTextType) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  const Failure fail_to_read{Lib::x509v3, X509V3Function::notice_numbers};
  if (policy == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<USERNOTICE> notice{allocated(::USERNOTICE_new())};

  if (organization != nullptr && numbers != nullptr) {
    notice->noticeref = allocated(::NOTICEREF_new());
    Owned<ASN1_STRING> name = display_text(organization, organizationType);
    if (!name) return fail(X509V3Reason::extension_setting_error);
    ::ASN1_STRING_free(notice->noticeref->organization);
    notice->noticeref->organization = name.release();
    if (!read_notice_numbers(numbers, notice->noticeref->noticenos)) {
      fail_to_read(X509V3Reason::invalid_number);
      return fail(X509V3Reason::extension_setting_error);
    }
  }
  if (explicitText != nullptr) {
    const std::string_view text{explicitText};
    notice->exptext = display_text(text.substr(0, display_text_size), explicitTextType).release();
    if (notice->exptext == nullptr) return fail(X509V3Reason::extension_setting_error);
  }

  Owned<POLICYQUALINFO> qualifier = new_qualifier(Nid::qualifier_user_notice);
  qualifier->d.usernotice = notice.release();
  add_qualifier(*policy, std::move(qualifier));
  return 1;
}

int POLICYINFO_push(CERTIFICATEPOLICIES* policies, POLICYINFO** policy) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (policies == nullptr || policy == nullptr || *policy == nullptr) {
    return fail(X509V3Reason::extension_setting_error);
  }
  completed(sk_POLICYINFO_push(policies, *policy) > 0);
  *policy = nullptr;
  return 1;
}

int i2r_certpol(const X509V3_EXT_METHOD*, const CERTIFICATEPOLICIES* policies, BIO* out, int indent) {
  for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
    const POLICYINFO* policy = sk_POLICYINFO_value(policies, i);
    write_indented(out, indent, "Policy: " + long_name_or_oid(policy->policyid) + "\n");
    for (int j = 0; j < sk_POLICYQUALINFO_num(policy->qualifiers); ++j) {
      if (!print_qualifier(out, *sk_POLICYQUALINFO_value(policy->qualifiers, j), indent + 2)) return 0;
    }
  }
  return 1;
}

}  // namespace tarnwell
