// What the tests of signing and key agreement share: a running generator, and key objects on the token.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "api/key_object.h"
#include "keystore/pse/context.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/tarn_keys.h"
#include "support/token/fixture.h"

namespace tarnwell {

/// The errors of earlier tests are dropped; the generator runs.
class KeyUseTest : public testing::Test {
 protected:
  KeyUseTest() { take_errors(); }
  const ScriptedRandom random = ample_random();
};

/// A token whose key pairs are those of `token_answers`.
class TokenKeyTest : public TokenTest {
 protected:
  /// The key object of the answer's pair, imported under `id`; it keeps its key on the token.
  Owned<PKEY_CTX> token_key(const std::string& id, const KnownAnswer& answer) const {
    Owned<PKEY_CTX> key{PKEY_CTX_new()};
    PKEY_CTX_set_path(key.get(), import_key_pair(id, answer).c_str());
    PKEY_CTX_set_PSE(key.get(), pse.get());
    if (!PKEY_CTX_read(key.get()) || !is_token_key(key.get()))
      throw std::runtime_error{"no key on the token"};
    return key;
  }

  const Owned<PSE> pse = pse_on(token);

 private:
  static Owned<PSE> pse_on(const LoadedToken& token) {
    Owned<PSE> pse{PSE_new()};
    pse->path = token.path();
    return pse;
  }
};

}  // namespace tarnwell
