#include "pki/extensions/simple.h"

#include <string>

#include "frame/asn1/ber.h"
#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/encoding/text.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "frame/time/print.h"
#include "ossl/number.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {
namespace {

int set_word(ASN1_INTEGER* value, long n) {
  if (value == nullptr || n < 0) return 0;
  completed(::ASN1_INTEGER_set(value, n));
  return 1;
}

int set_unsigned(ASN1_INTEGER* value, const uint8_t* bytes, int length) {
  if (value == nullptr || (bytes == nullptr && length != 0) || length < 0) return 0;
  const Owned<BIGNUM> number = number_from_be(bytes_at(bytes, length));
  allocated(::BN_to_ASN1_INTEGER(number.get(), value));
  return 1;
}

int print_number(BIO* out, int indent, const char* label, const ASN1_INTEGER* value) {
  if (value == nullptr || out == nullptr) return 0;
  write_indented(out, indent, label);
  ASN1_INTEGER_bio_print(out, value);
  return 1;
}

/// The one text of INTEGERs serves ENUMERATEDs, which libcrypto holds alike (X.690, 8.4).
std::string enumerated_text(const ASN1_ENUMERATED* value) {
  ASN1_STRING as_integer = *value;
  as_integer.type = (value->type & V_ASN1_NEG) != 0 ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER;
  return integer_text(&as_integer, IntegerForm::decimal);
}

/// X.690, 8.8: the contents of a NULL are empty.
constexpr uint8_t null_encoding[] = {0x05, 0x00};

}  // namespace

ASN1_INTEGER* INHIBIT_ANY_POLICY_new() { return allocated(::ASN1_INTEGER_new()); }
void INHIBIT_ANY_POLICY_free(ASN1_INTEGER* value) { ::ASN1_INTEGER_free(value); }
ASN1_INTEGER* CRL_NUMBER_new() { return allocated(::ASN1_INTEGER_new()); }
void CRL_NUMBER_free(ASN1_INTEGER* value) { ::ASN1_INTEGER_free(value); }
ASN1_INTEGER* DELTA_CRL_INDICATOR_new() { return allocated(::ASN1_INTEGER_new()); }
void DELTA_CRL_INDICATOR_free(ASN1_INTEGER* value) { ::ASN1_INTEGER_free(value); }

int INHIBIT_ANY_POLICY_set(ASN1_INTEGER* value, long n) { return set_word(value, n); }
int CRL_NUMBER_set_word(ASN1_INTEGER* value, long n) { return set_word(value, n); }
int DELTA_CRL_INDICATOR_set_word(ASN1_INTEGER* value, long n) { return set_word(value, n); }

int CRL_NUMBER_set(ASN1_INTEGER* value, const uint8_t* bytes, int length) {
  return set_unsigned(value, bytes, length);
}

int DELTA_CRL_INDICATOR_set(ASN1_INTEGER* value, const uint8_t* bytes, int length) {
  return set_unsigned(value, bytes, length);
}

int ASN1_INTEGER_bio_print(BIO* out, const ASN1_INTEGER* value) {
  if (out == nullptr || value == nullptr) return 0;
  const std::string text = integer_text(value, IntegerForm::hex_pairs);
  if (text.empty()) return 0;
  write_text(out, text);
  return 1;
}

int i2r_inhibit_any(const X509V3_EXT_METHOD* /*method*/, const ASN1_INTEGER* value, BIO* out, int indent) {
  if (value == nullptr || out == nullptr) return 0;
  write_indented(out, indent, "SkipCerts: " + integer_text(value, IntegerForm::decimal));
  return 1;
}

int i2r_crl_number(const X509V3_EXT_METHOD* /*method*/, const ASN1_INTEGER* value, BIO* out, int indent) {
  return print_number(out, indent, "CRL Number: ", value);
}

int i2r_delta_crl_indicator(const X509V3_EXT_METHOD* /*method*/, const ASN1_INTEGER* value, BIO* out,
                            int indent) {
  return print_number(out, indent, "Base CRL Number: ", value);
}

// RFC 5280, 5.3.1: CRLReason; value 7 is not used.
constinit const NamedValue crl_reasons[] = {
    {0, "Unspecified", "unspecified"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "cACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {8, "Remove From CRL", "removeFromCRL"},
    {9, "Privilege Withdrawn", "privilegeWithdrawn"},
    {10, "AA Compromise", "aACompromise"},
    {end_of_table, nullptr, nullptr},
};

ASN1_ENUMERATED* REASON_CODE_new() { return allocated(::ASN1_ENUMERATED_new()); }
void REASON_CODE_free(ASN1_ENUMERATED* value) { ::ASN1_ENUMERATED_free(value); }

int REASON_CODE_set(ASN1_ENUMERATED* value, int code) {
  const Failure fail{Lib::x509v3, X509V3Function::REASON_CODE_set};
  if (value == nullptr) return fail(Reason::internal_error);
  const NamedValue* row = crl_reasons;
  while (row->value != end_of_table && row->value != code) ++row;
  if (row->value == end_of_table) return fail(X509V3Reason::invalid_reason_code);
  completed(::ASN1_ENUMERATED_set(value, code));
  return 1;
}

char* i2s_ASN1_ENUMERATED_TABLE(const X509V3_EXT_METHOD* method, const ASN1_ENUMERATED* value) {
  if (value == nullptr) return nullptr;
  const auto* names = method == nullptr ? nullptr : static_cast<const NamedValue*>(method->usr_data);
  int64_t number = 0;
  const bool fits = [&] {
    const LibcryptoErrorScope scope;
    return ::ASN1_ENUMERATED_get_int64(&number, value) == 1;
  }();
  for (; fits && names != nullptr && names->value != end_of_table; ++names) {
    if (names->value == number) return allocate_text(names->label);
  }
  return allocate_text(enumerated_text(value));
}

ASN1_GENERALIZEDTIME* INVALIDITY_DATE_new() { return allocated(::ASN1_GENERALIZEDTIME_new()); }
void INVALIDITY_DATE_free(ASN1_GENERALIZEDTIME* value) { ::ASN1_GENERALIZEDTIME_free(value); }

int INVALIDITY_DATE_set(ASN1_GENERALIZEDTIME* value, const tm* time) {
  if (value == nullptr || time == nullptr) return 0;
  return set_generalized_time(*value, *time) ? 1 : 0;
}

bool set_generalized_time(ASN1_GENERALIZEDTIME& value, const tm& time) {
  char text[time_text_size];
  if (tm2gentime(&time, text) == nullptr) return false;
  const LibcryptoErrorScope scope;
  return ::ASN1_GENERALIZEDTIME_set_string(&value, text) == 1;
}

int i2r_invdate(const X509V3_EXT_METHOD* /*method*/, const ASN1_GENERALIZEDTIME* value, BIO* out,
                int indent) {
  if (value == nullptr || out == nullptr) return 0;
  write_indented(out, indent, "");
  ASN1_GENERALIZEDTIME_print_ex(out, value);
  return 1;
}

ASN1_OBJECT* HOLD_INSTRUCTION_CODE_new(const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (text == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<ASN1_OBJECT> object = OBJ_txt2obj(text);
  if (!object) {
    // Reported as the reader of registered IDs reports a name that it does not know.
    Failure{Lib::x509v3, X509V3Function::a2i_GENERAL_NAME}(X509V3Reason::bad_object);
    return fail(X509V3Reason::extension_setting_error);
  }
  return object.release();
}

void HOLD_INSTRUCTION_CODE_free(ASN1_OBJECT* value) { ::ASN1_OBJECT_free(value); }

STACK_OF(CONF_VALUE) * i2v_hold_inst(const X509V3_EXT_METHOD* /*method*/, const ASN1_OBJECT* value,
                                     STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  if (value != nullptr) values.add(nullptr, object_text(value));
  return values.release();
}

ASN1_TYPE* asn1_null_new() {
  Owned<ASN1_TYPE> value{allocated(::ASN1_TYPE_new())};
  ::ASN1_TYPE_set(value.get(), V_ASN1_NULL, nullptr);
  return value.release();
}

void asn1_null_free(ASN1_TYPE* value) { ::ASN1_TYPE_free(value); }

int i2d_asn1_null(const ASN1_TYPE* value, uint8_t** out) {
  const Failure fail{Lib::asn1, Asn1Function::asn1_null};
  if (value == nullptr || value->type != V_ASN1_NULL) return fail(Asn1Reason::wrong_value_type);
  return emit(null_encoding, out);
}

ASN1_TYPE* d2i_asn1_null(ASN1_TYPE** slot, const uint8_t** in, long length) {
  const Failure fail{Lib::asn1, Asn1Function::asn1_null};
  const ByteView input = reader_at(in, length).rest();
  const uint8_t* next = input.data();
  Owned<ASN1_TYPE> read;
  {
    const LibcryptoErrorScope scope;
    read.reset(::d2i_ASN1_TYPE(nullptr, &next, std::ssize(input)));
  }
  if (!read) return fail(Reason::out_of_memory);
  if (read->type != V_ASN1_NULL) return fail(Reason::invalid_parameter);
  *in = next;
  if (slot == nullptr) return read.release();
  asn1_null_free(*slot);
  return *slot = read.release();
}

int i2r_asn1_null(const X509V3_EXT_METHOD* /*method*/, const ASN1_TYPE* /*value*/, BIO* out, int indent) {
  if (out == nullptr) return 0;
  write_indented(out, indent, "NULL");
  return 1;
}

ASN1_OCTET_STRING* SUBJECT_KEYID_new() { return allocated(::ASN1_OCTET_STRING_new()); }
void SUBJECT_KEYID_free(ASN1_OCTET_STRING* value) { ::ASN1_OCTET_STRING_free(value); }

char* i2s_ASN1_OCTET_STRING(const X509V3_EXT_METHOD* /*method*/, const ASN1_OCTET_STRING* value) {
  if (value == nullptr) return nullptr;
  constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t byte : bytes_of(*value)) {
    if (!text.empty()) text += ':';
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return allocate_text(text);
}

ASN1_OCTET_STRING* s2i_skey_id(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*context*/,
                               const char* text) {
  const Failure fail{Lib::x509v3, X509V3Function::s2i_skey_id};
  if (text == nullptr) return fail(X509V3Reason::invalid_null_value);
  const Owned<BUFFER> bytes{BUFFER_hex2bin(text, -1)};
  if (!bytes) return fail(Lib::cadb);
  return make_asn1_string(V_ASN1_OCTET_STRING, bytes->bytes()).release();
}

}  // namespace tarnwell
