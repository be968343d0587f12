// Tests of the library on the token's stand-in.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "keystore/token/object.h"
#include "support/known_answers.h"
#include "support/token/loaded_token.h"

namespace tarnwell {

/// Four key pairs with what a token makes of them: 2001, 2012-256 on CryptoPro A and on TC26 A, and 2012-512.
inline std::vector<KnownAnswer> token_answers() { return known_answers("pkcs11-gost.txt", "known answers"); }

inline TokenKeyPair key_pair_of(const KnownAnswer& answer) {
  return {.key_type = load_be<uint32_t>(answer.bytes("key_type").data()),
          .curve = answer.bytes("curve"),
          .digest_parameters = answer.bytes("digest_parameters"),
          .private_value = answer.bytes("private_value"),
          .public_value = answer.bytes("public_value")};
}

/// A new token, and a default password callback that answers with `pin`.
class TokenTest : public testing::Test {
 protected:
  TokenTest() {
    token->reset();
    current_ = this;
    PKCS11_set_default_password_callback(give_pin);
  }
  ~TokenTest() override { PKCS11_set_default_password_callback(nullptr); }

  /// Returns the pair's path.
  std::string import_key_pair(std::string_view id, const KnownAnswer& answer) const {
    token.import_key_pair(id, key_pair_of(answer));
    return token.path(id);
  }

  const LoadedToken token;
  std::string pin = TokenControl::user_pin;
  std::atomic<int> pin_requests = 0;

 private:
  static int give_pin(char* buffer, int size, int /*rwflag*/, void* /*user_data*/) {
    ++current_->pin_requests;
    return static_cast<int>(current_->pin.copy(buffer, size));
  }

  static inline TokenTest* current_ = nullptr;
};

}  // namespace tarnwell
