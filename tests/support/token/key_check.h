// The checks that a key on the token's stand-in agrees with a key in memory, which the library runs through
// the token (a key agreement or an unwrap): the pairs each refuses before reaching the token, and a failing
// token.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frame/error/state.h"
#include "keystore/key/context.h"
#include "keystore/key/summary.h"
#include "support/errors.h"
#include "support/token/fixture.h"
#include "support/token/loaded_token.h"

namespace tarnwell {

/// A context that holds `key` in memory, as one read from a PSE on disk would.
inline Owned<PKEY_CTX> in_memory(Owned<EVP_PKEY> key) {
  Owned<PKEY_CTX> ctx{PKEY_CTX_new()};
  if (key) ctx->pkey.reset(PKEY_split_light(key.get()));
  return ctx;
}

/// A check leaves none of these on the token.
inline int secret_keys(const LoadedToken& token) {
  return std::ssize(token->objects({{CKA_CLASS, number_value(CKO_SECRET_KEY)}}));
}

/// A check of a token's key against a key in memory (1 when they agree), and the token function it calls.
struct TokenKeyCheck {
  int (*run)(PKEY_CTX* token_key, PKEY_CTX* software_key);
  std::string_view call;
};

/// A pair that the check refuses before it reaches the token, and the entries it leaves.
struct KeyCheckRefusal {
  const char* what;
  PKEY_CTX* token_key;
  PKEY_CTX* software_key;
  Errors errors;
};

/// The check passes for the key pair of each kind (`token_answers`), put on the token and given back by
/// `read` from its id, against `partner_of` its record: each through the token once more, and leaving no
/// secret key.
template <class Read, class Partner>
void expect_passes_for_every_kind(const LoadedToken& token, const TokenKeyCheck& check, Read read,
                                  Partner partner_of) {
  // 2001, 2012-256 on a curve of cofactor 1 and on one of cofactor 4, and 2012-512.
  const std::vector<KnownAnswer> answers = token_answers();
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(answers[i].where);
    token.import_key_pair(std::to_string(i), key_pair_of(answers[i]));
    const Owned<PKEY_CTX> ctx = read(std::to_string(i));
    const PKEY* summary = PKEY_CTX_get_pkey(ctx.get());
    ASSERT_TRUE(summary != nullptr && summary->key);
    const Owned<PKEY_CTX> partner = partner_of(summary->key.get());

    EXPECT_EQ(check.run(ctx.get(), partner.get()), 1);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(token->calls(check.call), static_cast<int>(i + 1));
    EXPECT_EQ(secret_keys(token), 0);
  }
}

inline void expect_refused(const LoadedToken& token, const TokenKeyCheck& check,
                           std::initializer_list<KeyCheckRefusal> refusals) {
  for (const auto& [what, token_key, software_key, errors] : refusals) {
    EXPECT_EQ(check.run(token_key, software_key), 0) << what;
    EXPECT_EQ(take_errors(), errors) << what;
  }
  EXPECT_EQ(token->calls(check.call), 0);
}

/// The check of a good pair fails with `errors` while the token's function fails, and keeps the token's code;
/// the key is still bound, and the next check passes.
inline void expect_recovers_from_device_error(const LoadedToken& token, const TokenKeyCheck& check,
                                              PKEY_CTX* token_key, PKEY_CTX* software_key,
                                              const Errors& errors) {
  token->fail_call(1, CKR_DEVICE_ERROR, check.call);
  EXPECT_EQ(check.run(token_key, software_key), 0);
  EXPECT_TRUE(token->stop_failing());
  EXPECT_EQ(ERR_get_last_token_error(), CKR_DEVICE_ERROR);
  EXPECT_EQ(take_errors(), errors);

  EXPECT_EQ(check.run(token_key, software_key), 1);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(secret_keys(token), 0);
}

}  // namespace tarnwell
