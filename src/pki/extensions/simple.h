// Extensions whose value is one ASN.1 primitive: the INTEGERs inhibitAnyPolicy, cRLNumber and
// deltaCRLIndicator, the ENUMERATED reasonCode, the GeneralizedTime invalidityDate, the OBJECT IDENTIFIER
// holdInstructionCode (RFC 5280, 4.2.1.14, 5.2.3, 5.2.4, 5.3.1-5.3.3), the NULL of id-pkix-ocsp-nocheck
// (RFC 6960, 4.2.2.2.1) and the OCTET STRING subjectKeyIdentifier (RFC 5280, 4.2.1.2).
//
// A `_new` gives an empty value and throws `std::bad_alloc` when memory runs out; a `_free` accepts null. A
// text that a function hands out is the caller's, to be freed with `CADB_free`. The printers write after
// `indent` blanks and end no line.
#pragma once

#include <ctime>

#include "pki/extensions/bits.h"
#include "pki/extensions/method.h"

namespace tarnwell {

ASN1_INTEGER* INHIBIT_ANY_POLICY_new();
void INHIBIT_ANY_POLICY_free(ASN1_INTEGER* value);
ASN1_INTEGER* CRL_NUMBER_new();
void CRL_NUMBER_free(ASN1_INTEGER* value);
ASN1_INTEGER* DELTA_CRL_INDICATOR_new();
void DELTA_CRL_INDICATOR_free(ASN1_INTEGER* value);

/// Store `n`; 0 for a null value or a negative `n`.
int INHIBIT_ANY_POLICY_set(ASN1_INTEGER* value, long n);
int CRL_NUMBER_set_word(ASN1_INTEGER* value, long n);
int DELTA_CRL_INDICATOR_set_word(ASN1_INTEGER* value, long n);

/// Store the unsigned number whose `length` bytes, big-endian, are at `bytes`, 0 for none; 0 for a null
/// value, for null bytes of a length above 0 and for a negative length.
int CRL_NUMBER_set(ASN1_INTEGER* value, const uint8_t* bytes, int length);
int DELTA_CRL_INDICATOR_set(ASN1_INTEGER* value, const uint8_t* bytes, int length);

/// Writes the magnitude of the INTEGER, big-endian, each byte "%02x" with ":" between them: "01:02". 1, or 0
/// when nothing was written: for null, and for an INTEGER without content octets.
int ASN1_INTEGER_bio_print(BIO* out, const ASN1_INTEGER* value);

/// "SkipCerts: " and the number in decimal; 1, or 0 for a null value or stream.
int i2r_inhibit_any(const X509V3_EXT_METHOD* method, const ASN1_INTEGER* value, BIO* out, int indent);
/// "CRL Number: " and `ASN1_INTEGER_bio_print` of the number; 1, or 0 for a null value or stream.
int i2r_crl_number(const X509V3_EXT_METHOD* method, const ASN1_INTEGER* value, BIO* out, int indent);
/// "Base CRL Number: " and the number, as `i2r_crl_number` writes it.
int i2r_delta_crl_indicator(const X509V3_EXT_METHOD* method, const ASN1_INTEGER* value, BIO* out, int indent);

/// The reason codes of RFC 5280, 5.3.1, 0-6 and 8-10, with their labels: "Key Compromise".
extern const NamedValue crl_reasons[];

ASN1_ENUMERATED* REASON_CODE_new();
void REASON_CODE_free(ASN1_ENUMERATED* value);

/// Stores one of the codes of `crl_reasons`; any other code gives 0 with an entry.
int REASON_CODE_set(ASN1_ENUMERATED* value, int code);

/// The label that the method's table gives the value, else the value in decimal; null for null.
char* i2s_ASN1_ENUMERATED_TABLE(const X509V3_EXT_METHOD* method, const ASN1_ENUMERATED* value);

ASN1_GENERALIZEDTIME* INVALIDITY_DATE_new();
void INVALIDITY_DATE_free(ASN1_GENERALIZEDTIME* value);

/// Stores the time, in UTC, as "YYYYMMDDhhmmssZ"; 0 for null and for a time that is no date.
int INVALIDITY_DATE_set(ASN1_GENERALIZEDTIME* value, const tm* time);

/// The same for any GeneralizedTime of an extension (RFC 5280, 4.1.2.5.2); false for a time that is no date.
bool set_generalized_time(ASN1_GENERALIZEDTIME& value, const tm& time);

/// The time as the library's printers write a GeneralizedTime: "Jan  1 00:00:00 2020 GMT".
int i2r_invdate(const X509V3_EXT_METHOD* method, const ASN1_GENERALIZEDTIME* value, BIO* out, int indent);

/// The object that a registered name or a dotted OID stands for, such as "holdInstructionCallIssuer"; null,
/// with entries, for null and for unknown text.
ASN1_OBJECT* HOLD_INSTRUCTION_CODE_new(const char* text);
void HOLD_INSTRUCTION_CODE_free(ASN1_OBJECT* value);

/// One value without a name: the object's long name, or its dotted OID.
STACK_OF(CONF_VALUE) *
    i2v_hold_inst(const X509V3_EXT_METHOD* method, const ASN1_OBJECT* value, STACK_OF(CONF_VALUE) * list);

/// A NULL, held as an ASN1_TYPE of type `V_ASN1_NULL`.
ASN1_TYPE* asn1_null_new();
void asn1_null_free(ASN1_TYPE* value);
/// 05 00; 0 with an entry for a value that is not a NULL.
int i2d_asn1_null(const ASN1_TYPE* value, uint8_t** out);
/// A NULL and nothing else; null with an entry otherwise. A value read goes to `*slot` in place of the one
/// that it held; a failure leaves the caller's value as it was.
ASN1_TYPE* d2i_asn1_null(ASN1_TYPE** slot, const uint8_t** in, long length);
/// "NULL"; 1, or 0 for a null stream.
int i2r_asn1_null(const X509V3_EXT_METHOD* method, const ASN1_TYPE* value, BIO* out, int indent);

ASN1_OCTET_STRING* SUBJECT_KEYID_new();
void SUBJECT_KEYID_free(ASN1_OCTET_STRING* value);

/// The bytes in upper-case hexadecimal pairs with ":" between them, "01:02:A0:FF"; null for null.
char* i2s_ASN1_OCTET_STRING(const X509V3_EXT_METHOD* method, const ASN1_OCTET_STRING* value);
/// The bytes of such a text, with or without the colons; null, with entries, for text that is not one.
ASN1_OCTET_STRING* s2i_skey_id(const X509V3_EXT_METHOD* method, X509V3_CTX* context, const char* text);

}  // namespace tarnwell
