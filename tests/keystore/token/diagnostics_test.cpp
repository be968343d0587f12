// The key-agreement check of a token key against the library's VKO. The stand-in derives the published
// answers of RFC 7836 in the order they cross the token interface, so a KEK of ours in another byte order
// would fail here.
#include "keystore/token/key/diagnostics.h"

#include "keystore/token/token_keys.h"
#include "support/token/key_check.h"

namespace tarnwell {
namespace {

class TokenAgreementCheck : public TokenKeys {
 protected:
  /// A software key of the kind and on the curve of the token's `key`, with the private value `d`.
  static Owned<EVP_PKEY> partner_record(const EVP_PKEY* key, const std::string& d = sample_private_value) {
    const ECGOST* inner = key_in<ECGOST>(key);
    return elliptic_record(number_of(key->type), number_of(inner->param_nid),
                           number_of(inner->hash_param_nid), d);
  }

  static constexpr TokenKeyCheck check{pkcs11_kek_test, "C_DeriveKey"};
};

TEST_F(TokenAgreementCheck, PassesForEveryKindOfKey) {
  expect_passes_for_every_kind(
      token, check, [this](const std::string& id) { return read(id); },
      [](const EVP_PKEY* key) { return in_memory(partner_record(key)); });
}

TEST_F(TokenAgreementCheck, ADifferentKeyFailsWithoutAnEntry) {
  const std::vector<KnownAnswer> answers = token_answers();
  import_key_pair("256", answers[1]);
  const Owned<PKEY_CTX> ctx = read("256");
  ASSERT_TRUE(record_of(ctx));

  // The token agrees with the public key it is given, the software with the private value beside it: when
  // the two do not belong together, neither do the KEKs.
  Owned<EVP_PKEY> mismatched = partner_record(record_of(ctx));
  const Owned<EVP_PKEY> stranger =
      partner_record(record_of(ctx), "0f0e0d0c0b0a090807060504030201000f0e0d0c0b0a09080706050403020100");
  ASSERT_TRUE(key_in<ECGOST>(mismatched.get())->set_Q(key_in<ECGOST>(stranger.get())->Q()));
  const Owned<PKEY_CTX> partner = in_memory(std::move(mismatched));
  EXPECT_EQ(pkcs11_kek_test(ctx.get(), partner.get()), 0);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(token->calls("C_DeriveKey"), 1);
  EXPECT_EQ(secret_keys(token), 0);
}

TEST_F(TokenAgreementCheck, ReportsWhatStoodInTheWay) {
  const std::vector<KnownAnswer> answers = token_answers();
  import_key_pair("2001", answers[0]);
  const Owned<PKEY_CTX> ctx = read("2001");
  const Owned<PKEY_CTX> partner = in_memory(partner_record(record_of(ctx)));
  const Owned<PKEY_CTX> empty = in_memory(nullptr);
  const Owned<PKEY_CTX> rsa = in_memory(sample_record(6));

  expect_refused(token, check,
                 {
                     {"no token key", empty.get(), partner.get(), {{33, 157, 35}}},
                     {"no software key", ctx.get(), empty.get(), {{33, 157, 35}}},
                     {"null", nullptr, partner.get(), {{33, 157, 35}}},
                     {"a key of another kind", ctx.get(), rsa.get(), {{33, 157, 118}}},
                 });
  expect_recovers_from_device_error(token, check, ctx.get(), partner.get(), {{81, 157, 12}});
}

}  // namespace
}  // namespace tarnwell
