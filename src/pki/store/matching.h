// Whether a certificate may be the issuer of another, and whether a CRL covers a certificate, by names and
// key identifiers (RFC 5280, 4.2.1.1, 4.2.1.2 and 5.2.1). The store's lookups search with them.
//
// Names are compared as libcrypto's `X509_NAME_cmp` compares them: case, spaces and string type folded.
#pragma once

#include <optional>

#include "pki/extensions/list.h"
#include "pki/x509/crl.h"

namespace tarnwell {

/// 0 when `candidate` may have issued a certificate of issuer `issuer` and extensions `extensions`: its
/// subject is that name and, when the extensions hold an authority key identifier, it agrees with it: by
/// the keyIdentifier, which must equal the candidate's subjectKeyIdentifier; else by the serial number and a
/// directory name among the issuer names, where they are given (the deprecated form's certIssuer read as
/// GeneralNames only). 1 when it may not, and when the extensions cannot be parsed. Null extensions, or
/// none, leave the name to decide.
int X509_name_keyid_cmp(const X509* candidate, const X509_NAME* issuer,
                        const STACK_OF(X509_EXTENSION) * extensions);

/// 0 when the CRL is one of the certificate's issuer: the names agree and, where both carry them, so do the
/// keys: the CRL's authority keyIdentifier against the subjectKeyIdentifier of a self-issued certificate,
/// against the authority key identifier of any other (keyIdentifier, else serial number). 1 when it is not,
/// also for null and for extensions that cannot be parsed.
int X509_CRL_name_keyid_cmp(const X509_CRL* crl, const X509* certificate);

// For the hashed names.

/// The extensions parsed (pki/extensions/list.h): null for null; none when they cannot be, and then the
/// thread's error state is as it was.
std::optional<Owned<V3EXTS>> parsed_extensions(const STACK_OF(X509_EXTENSION) * extensions);

/// The subjectKeyIdentifier among them, or null; `entries` may be null.
const ASN1_OCTET_STRING* subject_key_identifier(const V3EXTS* entries);
/// The authorityKeyIdentifier, else its deprecated form, that has a value; or null.
const AUTHORITY_KEYID* authority_key_identifier(const V3EXTS* entries);

}  // namespace tarnwell
