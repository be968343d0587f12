// Error codes of Lib::x509v3: the extension types, their builders and the extension lists.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Most functions of this library have no name in the table: their entries print as numbers.
#define TARNWELL_X509V3_FUNCTIONS(X)                  \
  X(101, GENERAL_NAMES_copy_alt, nullptr)             \
  X(108, notice_numbers, nullptr)                     \
  X(110, V3EXT_value_set, nullptr)                    \
  X(111, NETSCAPE_IA5STRING_new, nullptr)             \
  X(115, s2i_skey_id, nullptr)                        \
  X(123, GENERAL_NAMES_copy_dn, nullptr)              \
  X(126, EXTENDED_KEY_USAGE_add, nullptr)             \
  X(127, a2i_GENERAL_NAME, nullptr)                   \
  X(137, V3EXT_new, nullptr)                          \
  X(138, V3EXT_push, nullptr)                         \
  X(141, BASIC_CONSTRAINTS_set, nullptr)              \
  X(143, AUTHORITY_KEYID_set, nullptr)                \
  X(144, NETSCAPE_CERT_TYPE_set, nullptr)             \
  X(147, a2i_SUBJECT_KEYID, nullptr)                  \
  X(148, V3EXT_get_keyid, nullptr)                    \
  X(152, REASON_CODE_set, nullptr)                    \
  X(153, KEY_USAGE_set, nullptr)                      \
  X(156, V3EXT_EXTENSIONS_parse, nullptr)             \
  X(157, V3EXT_X509_add_exts, nullptr)                \
  X(158, V3EXT_X509_CRL_add_exts, nullptr)            \
  X(159, V3EXT_X509_REVOKED_add_exts, nullptr)        \
  X(160, V3EXT_i2d, nullptr)                          \
  X(166, V3EXT_X509_REQ_add_exts, nullptr)            \
  X(167, X509_check_ext_key_usage, nullptr)           \
  X(171, BIOMETRIC_DATA_set_predefined_type, nullptr) \
  X(172, BIOMETRIC_DATA_set_data_id, nullptr)         \
  X(173, BIOMETRIC_DATA_set_uri, nullptr)             \
  X(174, BIOMETRIC_DATA_set_data, nullptr)            \
  X(175, BIOMETRIC_DATA_push, nullptr)                \
  X(176, s2i_ASN1_UTF8STRING, nullptr)                \
  X(177, V3EXT_UTF8STRING_new, nullptr)               \
  X(178, ISSUER_SIGN_TOOL_set, nullptr)               \
  X(181, s2i_ASN1_STRING, nullptr)                    \
  X(182, V3EXT_STRING_new, nullptr)
// Each row passes nullptr explicitly. Dropping that argument would not be neutral: the identifier
// would become the text, and reports would show a name where they now show a number. A new row
// that should behave like its neighbours therefore needs the nullptr as well. The numbers have
// gaps, for example from 101 to 108, and rows must keep their own numbers when others are added
// between them.
TARNWELL_ERROR_CODES(X509V3Function, TARNWELL_X509V3_FUNCTIONS);

// Twelve of these reasons have a text and four, 111, 116, 143 and 144, have none. A failure in
// V3EXT_push with duplicate_extension, for instance, is function 138 and reason 144, neither of
// which has a text, so this table is where such a pair of numbers has to be looked up. Take 144
// from the reason rows, because among the functions it is NETSCAPE_CERT_TYPE_set.
#define TARNWELL_X509V3_REASONS(X)                                     \
  X(100, bad_ip_address, "bad ip address")                             \
  X(101, bad_object, "bad object")                                     \
  X(111, invalid_reason_code, nullptr)                                 \
  X(116, invalid_null_value, nullptr)                                  \
  X(119, invalid_number, "invalid number")                             \
  X(121, extension_setting_error, "extension setting error")           \
  X(125, undecodable_extension, "error in extension")                  \
  X(126, missing_value, "missing value")                               \
  X(129, no_authority_key_id, "no authority key identifier")           \
  X(130, missing_names_or_certificate, "missing names or certificate") \
  X(132, no_public_key, "no public key")                               \
  X(135, issuer_copy_error, "issuer copy error")                       \
  X(136, no_issuer_key_id, "unable to get issuer keyid")               \
  X(141, unsupported_name_kind, "unsupported name kind")               \
  X(143, unknown_key_id_method, nullptr)                               \
  X(144, duplicate_extension, nullptr)
// Code uses the identifiers and reports use the texts, and the two are not always alike:
// undecodable_extension reads "error in extension" and no_issuer_key_id reads "unable to get
// issuer keyid".
TARNWELL_ERROR_CODES(X509V3Reason, TARNWELL_X509V3_REASONS);

inline void ERR_load_X509V3_strings() {
  // The library is passed along with the tables because their numbers repeat elsewhere: reason 111
  // is invalid_reason_code under Lib::x509v3 but unsupported_algorithm under Lib::x509.
  // Registering a table under another library would attach its texts to the wrong codes.
  ERR_load_strings(Lib::x509v3, X509V3Function_texts, X509V3Reason_texts);
}

}  // namespace tarnwell
