// Our time-stamp responses (RFC 3161, 2.4.2) to the openssl command's queries as Bouncy Castle's tsp classes
// judge them: the token's signature, its signingCertificateV2 attribute (RFC 5035), the signer's
// extendedKeyUsage (RFC 3161, 2.3), and that the response answers the query. Tokens go as we write them,
// BER of indefinite lengths, also inside the response.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "tsp/request.h"
#include "tsp/support/answering.h"
#include "tsp/support/openssl_tsa.h"

namespace tarnwell {
namespace {

TEST(BouncyCastleTsp, ValidatesOurAnswersToOpensslQueries) {
  const OpensslTsa tsa{OpensslTsa::Kind::gost};
  const std::string signer = to_hex(tsa.certificate);

  // Nonces with and without a leading 00 octet (X.690, 8.3.2), as a 64-bit random number gives them.
  std::vector<Bytes> queries;
  std::vector<Bytes> nonces;
  std::vector<Answer> answers;
  int padded = 0;
  int plain = 0;
  for (int n = 0; n < 40 && (n < 4 || padded == 0 || plain == 0); ++n) {
    queries.push_back(tsa.query(bytes_of("Tarnwell, time-stamped " + std::to_string(n))));
    nonces.push_back(nonce_of_query(queries.back()));
    ASSERT_FALSE(nonces.back().empty());
    ++(nonces.back()[0] == 0x00 ? padded : plain);
    const Owned<TIME_STAMP_REQ> request{
        TIME_STAMP_REQ_decode(queries.back().data(), std::ssize(queries.back()))};
    ASSERT_TRUE(request) << ::testing::PrintToString(take_errors());
    answers.push_back(answer_here(tsa, request.get(), Bytes{static_cast<uint8_t>(0x80 + n)}));
    EXPECT_EQ(take_errors(), Errors{}) << n;
  }
  ASSERT_GT(padded, 0);
  ASSERT_GT(plain, 0);

  std::vector<Question> questions;
  for (size_t n = 0; n < answers.size(); ++n) {
    questions.push_back({"Tsp.validate", to_hex(answers[n].response), to_hex(queries[n]), signer});
    questions.push_back({"Tsp.validateToken", to_hex(answers[n].token), signer});
  }
  // Checks that can fail: an answer to another query, and a signer whose certificate is not the one bound.
  questions.push_back({"Tsp.validate", to_hex(answers[1].response), to_hex(queries[0]), signer});
  questions.push_back({"Tsp.validateToken", to_hex(answers[0].token), to_hex(tsa.root)});
  const std::vector<Bytes> said = ask_bouncy_castle(questions);

  for (size_t n = 0; n < answers.size(); ++n) {
    // The serial number 0x80 + n is positive, so its INTEGER has a leading 00.
    EXPECT_EQ(text_of(said[2 * n]), "status 0\nvalid\nanswers\nserial 00" +
                                        to_hex(Bytes{static_cast<uint8_t>(0x80 + n)}) + "\nnonce " +
                                        to_hex(nonces[n]) + "\npolicy " + openssl_tsa_default_policy + "\n")
        << n;
    EXPECT_EQ(text_of(said[2 * n + 1]), "valid\n") << n;
  }
  const std::string other_query{text_of(said[2 * answers.size()])};
  EXPECT_NE(other_query.find("\ndoes not answer: "), std::string::npos) << other_query;
  EXPECT_TRUE(text_of(said.back()).starts_with("not valid: ")) << text_of(said.back());
}

}  // namespace
}  // namespace tarnwell
