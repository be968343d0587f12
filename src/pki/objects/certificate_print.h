// Parts of a certificate as text for people, each in a new BUFFER, laid out as `openssl x509 -text` lays out
// the same parts. Each gives null on failure, and then leaves no entry.
#pragma once

#include "pki/objects/certificate.h"

namespace tarnwell {

/// "Subject Public Key Info:", the key's algorithm by long name (or "UNKNOWN") and dotted OID, then the key
/// as `print_public_key` (gost/key/print.h) writes it, or "Unable to load Public Key".
BUFFER* CERT_print_public_key(const CERT* cert);

/// "Signature Algorithm: " and the long name (or "UNKNOWN") of the algorithm named inside the signed part,
/// then the signature's bytes as "%02x" pairs between colons, eighteen a line, each line indented by 4.
BUFFER* CERT_print_signature(const CERT* cert);

/// "X509v3 extensions:" and each extension as `X509_EXTENSION_print` writes it at indent 4; a buffer without
/// data for a certificate without extensions.
BUFFER* CERT_print_extensions(const CERT* cert);

}  // namespace tarnwell
