// Error codes of Lib::form: signed web forms, their item tables and escaped values.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Numbers the failures of signing, verifying and decoding web forms, from single table items up to
// whole signatures. Escaping and unescaping have separate codes, 106 for FORM_escape_value and 107
// for FORM_unescape_value, so a report shows the direction in which a value failed. Number 112 is
// not used, and FORM_CMS_decode passes nullptr, which leaves it without a text even after the
// loader has run.
#define TARNWELL_FORM_FUNCTIONS(X) \
  X(100, FORM_sign)                \
  X(101, FORM_verify)              \
  X(102, alloc_item)               \
  X(103, add_item)                 \
  X(104, modify_item)              \
  X(105, alloc_table)              \
  X(106, FORM_escape_value)        \
  X(107, FORM_unescape_value)      \
  X(108, FORM_unescape_data)       \
  X(109, FORM_make_signature)      \
  X(110, FORM_verify_signature)    \
  X(111, FORM_X509_encode)         \
  X(113, FORM_encode_value)        \
  X(114, FORM_decode_value)        \
  X(115, FORM_alloc_table_buf)     \
  X(116, FORM_CMS_decode, nullptr)
TARNWELL_ERROR_CODES(FormFunction, TARNWELL_FORM_FUNCTIONS);

// Missing and unrecognised parts are kept apart: 111 to 113 say that a signature, its info or its
// version field was not found, while 114 to 117 say that an algorithm or version was found but is
// unknown. A form that is not signed has its own reason, 104, so callers can tell it from one
// whose verification went wrong, 103.
#define TARNWELL_FORM_REASONS(X)                                       \
  X(100, data_parsing_error, "data parsing error")                     \
  X(101, data_merging_error, "data merging error")                     \
  X(102, error_signing, "error signing")                               \
  X(103, error_verifying, "error verifying")                           \
  X(104, not_signed, "not signed")                                     \
  X(105, table_allocation_error, "table allocation error")             \
  X(106, item_modifying_error, "item modifying error")                 \
  X(107, certificate_not_found, "certificate not found")               \
  X(108, private_key_not_found, "private key not found")               \
  X(109, nid2obj_failure, "nid2obj failure")                           \
  X(110, signature_format_error, "signature format error")             \
  X(111, signature_info_not_found, "signature info not found")         \
  X(112, version_field_not_found, "version field not found")           \
  X(113, signature_not_found, "signature not found")                   \
  X(114, unknown_signature_algorithm, "unknown signature algorithm")   \
  X(115, unknown_public_key_algorithm, "unknown public key algorithm") \
  X(116, unknown_hash_algorithm, "unknown hash algorithm")             \
  X(117, unknown_signature_version, "unknown signature version")       \
  X(118, data_unescaping_error, "data unescaping error")
// CadbReason also has a private_key_not_found, with the number 121 instead of 108, so the two are
// not interchangeable.
TARNWELL_ERROR_CODES(FormReason, TARNWELL_FORM_REASONS);

/// Unlike the other libraries' texts, these are not loaded by `ERR_load_crypto_strings`, nor by anything
/// else in the library: FORM entries print as numbers until an application calls this. Calling it again
/// changes nothing.
inline void ERR_load_FORM_strings() { ERR_load_strings(Lib::form, FormFunction_texts, FormReason_texts); }

}  // namespace tarnwell
