// Certificates that openssl makes with given extensions, their extensions decomposed, and the records as
// short text, so that a table can say what each should hold.
#pragma once

#include <string>

#include "pki/decomposed/extension.h"

namespace tarnwell {

/// The DER of a self-signed certificate that `openssl req -x509 -utf8` makes, with the subject and serial
/// given, and the extensions of the section "ext" of the configuration, whose other sections they may use.
std::string certificate_with(const std::string& config, const std::string& subject = "/CN=x",
                             const std::string& serial = "0x0A0B0C");

/// The certificate's extensions as the registry reads them, decomposed; null when that fails.
Owned<Stack<CADB_V3EXT>> decomposed_extensions(const std::string& certificate);

/// The value as text: a list "[a, b]", a record as its parts, a name as "DNS:example.org", a text node as
/// its text, or "C=RU/CN=x" for a chain of nodes with their NIDs, bytes in hexadecimal, a time as
/// "2020-01-02 03:04:05", an identifier as its short name or else dotted.
std::string describe(const V3extValue& value);

}  // namespace tarnwell
