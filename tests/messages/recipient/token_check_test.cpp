// The token's stand-in opens the key transports that the library makes for its keys. It opens those of the
// OpenSSL GOST engine too (see pkcs11-gost.txt), so a KEK or wrap of ours that differed would show here.
#include "messages/recipient/token_check.h"

#include "keystore/token/token_keys.h"
#include "support/token/key_check.h"

namespace tarnwell {
namespace {

class TokenUnwrapCheck : public TokenKeys {
 protected:
  /// A software key of the kind and on the curve of the token's `key`.
  static Owned<PKEY_CTX> partner_of(const EVP_PKEY* key) {
    const ECGOST* inner = key_in<ECGOST>(key);
    return in_memory(
        elliptic_record(number_of(key->type), number_of(inner->param_nid), number_of(inner->hash_param_nid)));
  }

  static constexpr TokenKeyCheck check{pkcs11_wrap_key_test, "C_UnwrapKey"};
};

TEST_F(TokenUnwrapCheck, PassesForEveryKindOfKey) {
  expect_passes_for_every_kind(
      token, check, [this](const std::string& id) { return read(id); }, partner_of);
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

  expect_refused(token, check,
                 {
                     {"no token key", empty.get(), partner.get(), {{33, 114, 12}}},
                     {"no software key", ctx.get(), empty.get(), {{33, 114, 12}}},
                     {"null", nullptr, partner.get(), {{33, 114, 12}}},
                     {"a key of another kind", ctx.get(), rsa.get(), {{33, 114, 120}}},
                     {"a key on another curve", other_curve.get(), partner.get(), {{33, 114, 120}}},
                 });
  expect_recovers_from_device_error(token, check, ctx.get(), partner.get(), {{81, 160, 12}, {33, 115, 12}});
}

}  // namespace
}  // namespace tarnwell
