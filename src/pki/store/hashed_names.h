// The file names of a hashed certificate directory: a letter and the 40 lower-case hexadecimal digits of
// the SHA-1 digest (FIPS 180-4) of the DER of a name followed by identifying bytes.
//
//   i  the issuer's name, then the serial number's magnitude: big-endian, no sign, no leading zero byte
//   s  the subject's name, then its subjectKeyIdentifier: the file of a certificate
//   r  the CRL issuer's name, then the keyIdentifier of its key: the file of a CRL
//
// The names are not OpenSSL's name hashes, and no other program lays such a directory out: with the DER of
// a name in name.der and a key identifier in keyid.bin, `cat name.der keyid.bin | sha1sum` gives the digits.
// Where the extensions are absent or lack the identifier sought, the name alone is hashed; extensions that
// cannot be parsed give no name. Each result is a new text for the caller to free with `CADB_free`, or null.
#pragma once

#include "frame/base/memory.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

char* X509_issuer_serial_hash(const X509_NAME* issuer, const ASN1_INTEGER* serial);

/// "s" with the subjectKeyIdentifier of `extensions`: the name of a certificate's own file.
char* X509_subject_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions);
/// "s" with the keyIdentifier of the authority key identifier of `extensions`: the file of the issuer of the
/// certificate that has them, where `name` is its issuer.
char* X509_issuer_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions);

/// The same two with "r": the file of the CRL that covers a self-issued certificate, and any other.
char* X509_crl_subject_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions);
char* X509_crl_issuer_keyid_hash(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions);

}  // namespace tarnwell
