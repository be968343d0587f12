// Error codes of Lib::x509: names, their character sets, and the members of certificates.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_X509_FUNCTIONS(X)         \
  X(104, X509v3_add_ext)                   \
  X(116, X509_NAME_oneline)                \
  X(117, X509_NAME_print)                  \
  X(118, X509_print_fp)                    \
  X(119, X509_PUBKEY_get)                  \
  X(120, X509_PUBKEY_set)                  \
  X(128, X509_check_private_key)           \
  X(132, X509_get_keyid)                   \
  X(134, X509_ATTRIBUTE_fix_type, nullptr) \
  X(135, X509_ATTRIBUTES_add, nullptr)     \
  X(136, X509_NAME_add, nullptr)           \
  X(137, convert_encoding, nullptr)
// The last four rows, 134 to 137, pass nullptr and so have no text. That differs from leaving the
// argument out, which makes the identifier the text, as in 104 to 132.
TARNWELL_ERROR_CODES(X509Function, TARNWELL_X509_FUNCTIONS);

#define TARNWELL_X509_REASONS(X)                         \
  X(102, undecodable_key, nullptr)                       \
  X(111, unsupported_algorithm, "unsupported algorithm") \
  X(114, cannot_check_dh_key, "cant check dh key")       \
  X(115, key_type_mismatch, "key type mismatch")         \
  X(116, key_values_mismatch, "key values mismatch")     \
  X(117, unknown_key_type, "unknown key type")
// Only 102 has no text. The wording may differ from the identifier: 114 is cannot_check_dh_key in
// code but "cant check dh key" in a report, so search for a reported message by its text.
TARNWELL_ERROR_CODES(X509Reason, TARNWELL_X509_REASONS);

// Inline, so that several sources can include this header without defining the function twice.
inline void ERR_load_X509_strings() { ERR_load_strings(Lib::x509, X509Function_texts, X509Reason_texts); }

}  // namespace tarnwell
