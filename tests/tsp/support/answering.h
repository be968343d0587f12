// The library as a time-stamp authority (RFC 3161, 2.4.2) with the signer of an `OpensslTsa`: the token that
// answers a request, and the response that carries it, for the peers to judge.
#pragma once

#include "tsp/records.h"
#include "tsp/support/openssl_tsa.h"

namespace tarnwell {

/// A token of the request's imprint and nonce, the default policy of `OpensslTsa`, the serial number and
/// the signer's subject as tsa, signed by the authority's signer with its certificate shipped.
struct Answer {
  Bytes token;     ///< As `TIME_STAMP_TOKEN_encode` writes it.
  Bytes response;  ///< DER of a response of status 0 granted with that token.
};

/// Fails the test, and gives empty bytes, when a step fails.
Answer answer_here(const OpensslTsa& tsa, const TIME_STAMP_REQ* request, ByteView serial);

/// The token as the response of status 0 carries it.
Bytes response_with(ByteView token);

}  // namespace tarnwell
