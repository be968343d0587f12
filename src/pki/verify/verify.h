// Certificate path and CRL verification (RFC 5280, 6.1 and 6.3) against a store (pki/store/store.h).
//
// Verification goes on past a problem: each becomes an X509_VERIFY_ERROR in the error list of the CERT or
// CRL concerned, and the caller's ignore mask passes over a code when its bit (code modulo 32) is set. The
// result hangs on the caller's CERT: the CERT of each issuer up to the trust anchor, each with its own
// errors, the CRL chosen for it and its validity.
//
// What is checked: signatures, validity periods, the CRLs of each issuer with revocation, that each issuing
// certificate is a CA (basicConstraints, and keyUsage where present), and that no critical extension is
// unknown. Not checked: pathLenConstraint, name constraints, policies, cRLSign, the scope of a CRL and its
// unknown critical extensions. The path takes the first candidate at each step and ends at the first
// self-issued certificate, so a path through a rolled-over key fails.
#pragma once

#include "pki/objects/crl.h"
#include "pki/store/store.h"
#include "pki/verify/error.h"

namespace tarnwell {

/// The CMS message of the messages layer.
struct CMS;

/// `_CERT_verify` without further certificates or CRLs.
int CERT_verify(CERT* cert, X509_STORE* store, int ignore_mask, const tm* check_time);

/// Verifies the certificate's path against the store, also taking issuers from `untrusted` and CRLs from
/// `crls`, either of which may be null, at `check_time` or, when that is null, now (UTC). The CERT's
/// errors, chain, CRL and validity are replaced. Returns the validity: 1 when neither the certificate nor an
/// issuer above it has an error that the mask does not ignore. 0 with an entry when an argument is missing
/// or the run could not reach the certificate, as when memory ran out or an issuer could not be split:
/// then the validity is 0 whatever the mask.
int _CERT_verify(CERT* cert, X509_STORE* store, const Stack<CERT>* untrusted, const Stack<CRL>* crls,
                 int ignore_mask, const tm* check_time);

/// Verifies the CRL against the issuer that the store gives for it, and that issuer's path, at `check_time`
/// or now. The CRL's errors, issuer certificate and valid flag are replaced; the valid flag is returned. The
/// issuer's error 18 (self-signed) is not counted against it.
int CRL_verify(CRL* crl, X509_STORE* store, int ignore_mask, const tm* check_time);

/// Hangs on the CERT the CERTs of its issuers, each with the freshest CRL of its own issuer, as far as the
/// store gives them; nothing is verified. 1 when the walk ended at a self-issued certificate; 0 when an
/// issuer was missing, when it came back to a certificate already on the path, or at the store context's
/// depth limit. The certificates and CRLs of `cms`, when it is given, are searched after the store's.
int CERT_get_cert_path(CERT* cert, X509_STORE* store, const CMS* cms);

/// The same for the issuer of a CRL, which becomes its issuer certificate when its path is found: 1, else 0.
int CRL_get_cert_path(CRL* crl, X509_STORE* store, const CMS* cms);

/// The store context's verification function: the checks of a built chain against the verification
/// record in the context's application data, at its check time and with its CRL store.
int CADB_verify(X509_STORE_CTX* context);

/// The same checks, now and with the store's CRLs alone, for a context that has no verification record.
int SSL_verify(X509_STORE_CTX* context);

/// The callbacks that record each problem on the CERT of the certificate concerned, or on the CRL under
/// verification; each returns 1 to go on and 0, out of memory or without a record, to stop.
int CERT_verify_callback(int ok, X509_STORE_CTX* context);
int CRL_verify_callback(int ok, X509_STORE_CTX* context);

/// Sets and returns the validity: 1 unless one of the errors is not ignored.
int CERT_is_valid(CERT* cert);

/// Leaves each CERT of the chain from this one up valid only when every issuer above it is valid, and
/// returns this one's validity.
int CERT_set_valid(CERT* cert);

/// The CRL with the latest thisUpdate among those whose thisUpdate converts and is not after `time` (now
/// when null), the earlier in the stack on a tie; null when none is. The stack keeps it.
X509_CRL* X509_CRL_get_freshest(const Stack<X509_CRL>* crls, const tm* time);

}  // namespace tarnwell
