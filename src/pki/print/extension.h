// X.509v3 extensions printed for people by the methods of our registry (pki/extensions/method.h).
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The value after `indent` blanks, as its method shows it: the text of i2s; else the pairs of i2v, one a
/// line for a multiline method and otherwise joined by ", "; else what i2r writes. No line end follows, but
/// an empty list reads "<EMPTY>" and ends its line. 0, with nothing written, when no method is registered,
/// the value cannot be read or the method fails: the caller then shows the value raw.
int X509V3_EXT_print(BIO* stream, const X509_EXTENSION* extension, int indent);

/// After `indent` blanks the extension's short name, else its dotted OID, and ": critical" or ": " on a
/// line; then its value by `X509V3_EXT_print` at `indent` + 4 or, failing that, raw as `ASN1_STRING_print`
/// writes it, and a line end. 1, or 0 for a null argument or a failed write.
int X509_EXTENSION_print(BIO* stream, const X509_EXTENSION* extension, int indent);

}  // namespace tarnwell
