// Error codes of Lib::x509: names, their character sets, and the members of certificates.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_X509_FUNCTIONS(X)         \
  X(116, X509_NAME_oneline)                \
  X(119, X509_PUBKEY_get)                  \
  X(134, X509_ATTRIBUTE_fix_type, nullptr) \
  X(135, X509_ATTRIBUTES_add, nullptr)     \
  X(136, X509_NAME_add, nullptr)           \
  X(137, convert_encoding, nullptr)
TARNWELL_ERROR_CODES(X509Function, TARNWELL_X509_FUNCTIONS);

inline void ERR_load_X509_strings() { ERR_load_strings(Lib::x509, X509Function_texts); }

}  // namespace tarnwell
