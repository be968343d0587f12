/*
 * Fills a token from a request, signs it with the authority's own signer and wraps the encoding in
 * a response. The imprint and nonce come from the request, the serial number from the caller. All
 * fields are set before signing, and the token is encoded after it. The checks do not stop the
 * run, so a failed step is reported and the later ones still execute.
 */
#include "tsp/support/answering.h"

#include <gtest/gtest.h>

#include "support/ecgost.h"
#include "tsp/request.h"
#include "tsp/response.h"
#include "tsp/signing.h"
#include "tsp/support/getters.h"

namespace tarnwell {

Bytes response_with(ByteView token) {
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  EXPECT_EQ(TIME_STAMP_RESP_set_status(response.get(), 0), 1);
  EXPECT_EQ(TIME_STAMP_RESP_set_token(response.get(), token.data(), static_cast<int>(token.size())), 1);
  return copied_out(TIME_STAMP_RESP_encode, response.get());
}

Answer answer_here(const OpensslTsa& tsa, const TIME_STAMP_REQ* request, ByteView serial) {
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  const Bytes imprint = copied_out(TIME_STAMP_REQ_get_message_imprint, request);
  EXPECT_EQ(TIME_STAMP_TOKEN_set_policy(token.get(), openssl_tsa_default_policy, -1), 1);
  EXPECT_EQ(
      TIME_STAMP_TOKEN_set_message_imprint(token.get(), imprint.data(), static_cast<int>(imprint.size())), 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_set_serial_number(token.get(), serial.data(), static_cast<int>(serial.size())),
            1);
  EXPECT_EQ(TIME_STAMP_TOKEN_copy_nonce(token.get(), request), 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_include_tsa(token.get(), 1), 1);
  {
    // The block ends the generator's life with the signing, before anything is encoded.
    const ScriptedRandom generator = ample_random();  // For the signature.
    EXPECT_EQ(
        TIME_STAMP_TOKEN_sign(token.get(), tsa.signer.get(), tsa.key.key.get(), CmsFlag::signer_certificate),
        1);
  }
  Answer answer;
  answer.token = copied_out(TIME_STAMP_TOKEN_encode, token.get());
  answer.response = response_with(answer.token);
  return answer;
}

}  // namespace tarnwell
