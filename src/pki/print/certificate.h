// A certificate printed for people, laid out as `openssl x509 -text` lays it out, with each algorithm named
// by its long name and its dotted OID, and a GOST key by the printers of gost/key/print.h.
#pragma once

#include <cstdio>

#include "pki/x509/certificate.h"

namespace tarnwell {

/// Version, serial (in decimal and hexadecimal when it has fewer than five bytes, else as hexadecimal
/// pairs), signature algorithm, issuer, validity, subject, key, extensions and signature, in lines indented
/// by fours. A key that cannot be decoded is "Unable to load Public Key", followed by the error queue, and a
/// time that cannot be read "Bad time value"; the printout goes on after both, as libcrypto's does. 1, or 0
/// with an entry where a name cannot be written in the output character set or a write fails.
int X509_print(BIO* stream, const X509* certificate);

/// The same into the file.
int X509_print_fp(FILE* file, const X509* certificate);

}  // namespace tarnwell
