// Building the path of a certificate up to a trust anchor (RFC 5280, 6.1), and handing it to the store
// context's verification function.
#pragma once

#include <span>

#include "pki/store/store.h"
#include "pki/verify/error.h"

namespace tarnwell {

/// Builds the context's chain from its target up: first from the untrusted certificates, each issuer the
/// first whose subject is the top's issuer name, then, from the first one they lack, from the store alone,
/// each issuer its first candidate. It ends at the first self-issued certificate, or with error 2 (the issuer
/// of a store certificate is missing), 20 (that of the target or an untrusted certificate is), or 22 (the
/// candidate is already on the path, or the depth limit is reached). A self-issued target gets 18; a
/// self-issued top above it 19; either gets 24 unless it is a trust anchor. Each problem goes to the
/// context's callback, and without one the first ends the call. Then the context's verification function
/// runs, or `SSL_verify` when it has none, and its result is returned; 0 when the target is missing or the
/// callback stopped the building.
int X509_verify_cert(X509_STORE_CTX* context);

/// Whether the certificate is a trust anchor of the store in use: self-issued, and held by an enabled trusted
/// lookup in the same DER. The trusted mark cannot tell, as other stores share the X509.
bool is_trust_anchor(X509_STORE* store, const X509& certificate);

/// The first candidate of the store for the issuer of a certificate with the issuer name and extensions
/// given, with a reference of its own; null when the store has none. Paths take no other (no backtracking).
Owned<X509> first_store_candidate(X509_STORE_CTX& context, const X509_NAME* issuer,
                                  const STACK_OF(X509_EXTENSION) * extensions);

/// Whether the path already holds a certificate of the same DER: two authorities that certify each other
/// would otherwise lead a walk up round and round.
bool is_on_path(std::span<X509* const> path, const X509* certificate);

/// The place of the certificate in the context's chain, 0 for the target; -1 when it is not there.
int position_in_chain(const X509_STORE_CTX& context, const X509* certificate);

/// Sets the context's error, its certificate and depth, and asks the callback: true to go on. Without a
/// callback the problem ends the verification.
bool report_problem(X509_STORE_CTX& context, VerifyCode code, X509* certificate, int depth);

}  // namespace tarnwell
