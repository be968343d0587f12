// Issuing a certificate for the key of a CRMF request (RFC 4211, 5): the template's public key and, unless
// the caller names one, its subject; everything else is the issuer's choice, as for a PKCS #10 request.
//
// The proof of possession is NOT looked at: a request whose proof failed, or was never checked, is issued
// for all the same. Read the record's `pop_kind` and `pop_result` before calling.
#pragma once

#include <ctime>

#include "messages/crmf/request.h"

namespace tarnwell {

/// `CERT_make` (pki/issuing/certificate.h) for the public key of the template of `request`, under `subject`
/// or, when it is null, the template's. The request, the issuer's certificate and its key are all required;
/// failures close with (66, 325, 66).
CERT* CRMF_certify(const X509_NAME* subject, const CRMF* request, const CERT* issuer, const PKEY* issuer_key,
                   Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                   const V3EXTS* extensions, int save_parameters);

}  // namespace tarnwell
