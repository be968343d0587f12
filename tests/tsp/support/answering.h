// The library as a time-stamp authority (RFC 3161, 2.4.2) with the signer of an `OpensslTsa`: the token that
// answers a request, and the response that carries it, for the peers to judge.
#pragma once

#include "tsp/records.h"
#include "tsp/support/openssl_tsa.h"

namespace tarnwell {

/// What a getter that copies out (frame/encoding/copy_out.h) gives: asked for the size, then filled.
template <class Getter>
Bytes copied_out(Getter get) {
  int length = 0;
  if (get(nullptr, &length) != 1) return {};
  Bytes value(static_cast<size_t>(length));
  if (get(value.data(), &length) != 1) return {};
  value.resize(static_cast<size_t>(length));
  return value;
}

/// The DER of a response in the making.
Bytes encoded(const TIME_STAMP_RESP* response);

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
