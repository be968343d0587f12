// Issuing X.509 certificates (RFC 5280, 4.1): for a public key, given alone or taken from a key, a PKCS #10
// request or an SPKAC, signed by an issuer's key, or by the subject's own for a self-signed certificate.
//
// Every certificate is read back from its DER, so that it is split exactly as a received one would be. A
// request or an SPKAC whose own signature is bad is issued for all the same: the caller reads its status.
#pragma once

#include <ctime>

#include "pki/extensions/list.h"
#include "pki/objects/certificate.h"
#include "pki/objects/request.h"
#include "pki/objects/spkac.h"

namespace tarnwell {

/// A new certificate for `subject_key`, which must pass the full public-key check, or null with entries.
///
/// The subject is a copy of `subject`, which must have an entry. `issuer` names the issuer, whose private key
/// `issuer_key` must hold; without it the certificate issues itself, under its own subject. Its validity runs
/// from `start` (null: now) to `end`, or to `days` after the start where `end` is null or earlier than the
/// start; each time is a UTCTime from 1950 to 2049 and a GeneralizedTime for other years. The serial number
/// is the big-endian magnitude `serial`.
///
/// The certificate is of version 1 without extensions and of version 3 with them: `extensions` are issued
/// (pki/extensions/list.h) with the issuer's certificate, or the new one, as the issuer. The subject key is
/// written as `save_parameters` says, DSA keys always with their parameters, and keeps its own setting. The
/// digest is the one that `EVP_PKEY_fix_digest` takes for the issuer key and `digest`: SHA-1 for RSA and 0.
/// The issuer key is neither changed nor released.
CERT* CERT_make(const X509_NAME* subject, EVP_PKEY* subject_key, const CERT* issuer, const PKEY* issuer_key,
                Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                const V3EXTS* extensions, int save_parameters);

// `CERT_make` for the public key of a request, an SPKAC or a key. The request's subject stands in for a null
// `subject`; an SPKAC has none, so a null subject fails. `PKEY_certify` issues a self-signed certificate
// under `key` itself when the issuer's certificate or key is missing.

CERT* PKCS10_certify(const X509_NAME* subject, const PKCS10* request, const CERT* issuer,
                     const PKEY* issuer_key, Nid digest, const tm* start, const tm* end, int days,
                     const BUFFER* serial, const V3EXTS* extensions, int save_parameters);
CERT* SPKAC_certify(const X509_NAME* subject, const SPKAC* spkac, const CERT* issuer, const PKEY* issuer_key,
                    Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                    const V3EXTS* extensions, int save_parameters);
CERT* PKEY_certify(const X509_NAME* subject, const PKEY* key, const CERT* issuer, const PKEY* issuer_key,
                   Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                   const V3EXTS* extensions, int save_parameters);

}  // namespace tarnwell
