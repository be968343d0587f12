// The token's stand-in opens the key transports that the library makes for its keys. It opens those of the
// OpenSSL GOST engine too (see pkcs11-gost.txt), so a KEK or wrap of ours that differed would show here.
#include "messages/recipient/token_check.h"

#include "keystore/token/token_keys.h"

namespace tarnwell {
namespace {

class TokenUnwrapCheck : public TokenKeys {
 protected:
  /// A context that holds `key` in memory, as one read from a PSE on disk would.
  static Owned<PKEY_CTX> in_memory(Owned<EVP_PKEY> key) {
    Owned<PKEY_CTX> ctx{PKEY_CTX_new()};
    if (key) ctx->pkey.reset(PKEY_split_light(key.get()));
    return ctx;
  }

  /// A software key of the kind and on the curve of the token's `key`.
  static Owned<PKEY_CTX> partner_of(const EVP_PKEY* key) {
    const ECGOST* inner = key_in<ECGOST>(key);
    return in_memory(
        elliptic_record(number_of(key->type), number_of(inner->param_nid), number_of(inner->hash_param_nid)));
  }

  int secret_keys() const { return std::ssize(token->objects({{CKA_CLASS, number_value(CKO_SECRET_KEY)}})); }
};

TEST_F(TokenUnwrapCheck, PassesForEveryKindOfKey) {
  // 2001, 2012-256 on a curve of cofactor 1 and on one of cofactor 4, and 2012-512.
  const std::vector<KnownAnswer> answers = token_answers();
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(answers[i].where);
    import_key_pair(std::to_string(i), answers[i]);
    const Owned<PKEY_CTX> ctx = read(std::to_string(i));
    ASSERT_TRUE(record_of(ctx));
    const Owned<PKEY_CTX> partner = partner_of(record_of(ctx));

    EXPECT_EQ(pkcs11_wrap_key_test(ctx.get(), partner.get()), 1);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(token->calls("C_UnwrapKey"), static_cast<int>(i + 1));
    EXPECT_EQ(secret_keys(), 0);
  }
}

TEST_F(TokenUnwrapCheck, ReportsWhatStoodInTheWay) {
  const std::vector<KnownAnswer> answers = token_answers();
  import_key_pair("2001", answers[0]);
  import_key_pair("512", answers[3]);
  const Owned<PKEY_CTX> ctx = read("2001");
  const Owned<PKEY_CTX> other_curve = read("512");
  const Owned<PKEY_CTX> partner = partner_of(record_of(ctx));
  const Owned<PKEY_CTX> empty = in_memory(nullptr);
  const Owned<PKEY_CTX> rsa = in_memory(sample_record(6));

  const struct {
    const char* what;
    PKEY_CTX* token_key;
    PKEY_CTX* software_key;
    Errors errors;
  } cases[] = {
      {"no token key", empty.get(), partner.get(), {{33, 114, 12}}},
      {"no software key", ctx.get(), empty.get(), {{33, 114, 12}}},
      {"null", nullptr, partner.get(), {{33, 114, 12}}},
      {"a key of another kind", ctx.get(), rsa.get(), {{33, 114, 120}}},
      {"a key on another curve", other_curve.get(), partner.get(), {{33, 114, 120}}},
  };
  for (const auto& [what, token_key, software_key, errors] : cases) {
    EXPECT_EQ(pkcs11_wrap_key_test(token_key, software_key), 0) << what;
    EXPECT_EQ(take_errors(), errors) << what;
  }
  EXPECT_EQ(token->calls("C_UnwrapKey"), 0);

  token->fail_call(1, CKR_DEVICE_ERROR, "C_UnwrapKey");
  EXPECT_EQ(pkcs11_wrap_key_test(ctx.get(), partner.get()), 0);
  EXPECT_TRUE(token->stop_failing());
  EXPECT_EQ(ERR_get_last_token_error(), CKR_DEVICE_ERROR);
  EXPECT_EQ(take_errors(), (Errors{{81, 160, 12}, {33, 115, 12}}));

  // The key is still bound, and the next check passes.
  EXPECT_EQ(pkcs11_wrap_key_test(ctx.get(), partner.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(secret_keys(), 0);
}

}  // namespace
}  // namespace tarnwell
