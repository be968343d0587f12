// Building the path of a certificate up to a trust anchor (RFC 5280, 6.1), and handing it to the store
// context's verification function.
#pragma once

#include "pki/store/store.h"
#include "pki/verify/error.h"

namespace tarnwell {

/// Builds the context's chain from its target up: each issuer is the first of the untrusted certificates
/// whose subject is the top's issuer name, else the first candidate of the store. It ends at the first
/// self-issued certificate, or with error 2 (the issuer of a store certificate is missing), 20 (that of
/// the target or an untrusted certificate is), or 22 (the candidate is already on the path, or the depth
/// limit is reached). A self-issued target gets 18; a self-issued top above it 19; either gets 24 unless it
/// is a trust anchor. Each problem goes to the context's callback, and without one the first ends the call.
/// Then the context's verification function runs, or `SSL_verify` when it has none, and its result is
/// returned; 0 when the target is missing or the callback stopped the building.
int X509_verify_cert(X509_STORE_CTX* context);

/// Whether the certificate is a trust anchor of the store in use: self-issued, and held by an enabled trusted
/// lookup in the same DER. The trusted mark cannot tell, as other stores share the X509.
bool is_trust_anchor(X509_STORE* store, const X509& certificate);

/// The place of the certificate in the context's chain, 0 for the target; -1 when it is not there.
int position_in_chain(const X509_STORE_CTX& context, const X509* certificate);

/// Sets the context's error, its certificate and depth, and asks the callback: true to go on. Without a
/// callback the problem ends the verification.
bool report_problem(X509_STORE_CTX& context, VerifyCode code, X509* certificate, int depth);

}  // namespace tarnwell
