// Certificates on a PKCS #11 token: X.509 certificate objects (PKCS #11 v2.40, 4.6.3) found by the id that
// a token path names.
//
// The certificate context chooses this method for token paths. Neither slot gives the token user data for
// the PIN callback, so finding a certificate needs no login and storing one needs an earlier one.
#pragma once

#include "pki/objects/certificate_context.h"

namespace tarnwell {

/// "certificate pkcs11 method".
const CERT_CTX_METHOD* CERT_CTX_pkcs11_method();

/// Replaces the context's certificate by the value of the certificate object with the path's id, in any
/// form that `CERT_read` detects. Its `CKA_CERTIFICATE_CATEGORY` becomes the context's category, unless it
/// has none or 0, which is what tokens since PKCS #11 v2.20 show for none. After a failure the context has
/// no certificate and the category it had.
int pkcs11_certificate_read(CERT_CTX* ctx);

/// Stores the context's certificate, as `CERT_get` encodes it in `format`, under the path's id, with the
/// label "Certificate", its subject name and the context's category (none for 0). Only then are the
/// certificates that had the id destroyed, so a failure to store leaves the token as it was. PKCS #11 has no
/// transactions: they go one by one, and when a later one cannot be destroyed the earlier are already gone
/// and the new one is destroyed too, which can leave the id without a certificate. Other programs expect
/// `Format::der`.
int pkcs11_certificate_write(CERT_CTX* ctx, Format format);

/// Reads the certificate at the local path `file` and stores it as DER with the category at `target`: a
/// token path, or a name without ':' that becomes one below the path `token`. 1 when it reads back from
/// there. It pushes no entry of its own.
int pkcs11_import_certificate(const char* file, const char* token, const char* target, int category);

}  // namespace tarnwell
