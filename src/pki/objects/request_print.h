// A certification request as text for people, laid out as `openssl req -text` lays it out, and parts of one
// in new BUFFERs, laid out as those of a certificate (pki/objects/certificate_print.h).
#pragma once

#include "pki/objects/request.h"

namespace tarnwell {

/// Version, subject, key, attributes with the extensions asked for, and signature, in lines indented by
/// fours; each algorithm by its long name and dotted OID, names, values and extensions by our own printers.
/// A key that cannot be decoded is "Unable to load Public Key", and an attribute value that is no string
/// "unable to print attribute". 1, or 0 for a null argument, a name or value that cannot be written in the
/// output character set, or a failed write.
int X509_REQ_print(BIO* stream, const X509_REQ* request);

// Each gives null on failure, and then leaves no entry.

/// "Subject Public Key Info:", the key's algorithm by long name (or "UNKNOWN") and dotted OID, then the key
/// as `print_public_key` (gost/key/print.h) writes it, or "Unable to load Public Key".
BUFFER* PKCS10_print_public_key(const PKCS10* record);

/// "Signature Algorithm: " and the long name (or "UNKNOWN") of the request's signature algorithm, then the
/// signature's bytes as "%02x" pairs between colons, eighteen a line, each line indented by 4.
BUFFER* PKCS10_print_signature(const PKCS10* record);

}  // namespace tarnwell
