/*
 * Maps each supported algorithm to its mechanisms through one constant table, and matches that
 * against the list a token offers. The outcome, `TokenAbilities`, then chooses the method of a key
 * record and the uses allowed to a private key. The lookups return pointers into the table, which
 * stay valid for the whole run.
 */
#include "keystore/token/key/mechanisms.h"

#include <algorithm>

#include "keystore/token/key/operations.h"

namespace tarnwell {
namespace {

// `find_by` takes the first match, so `nid` and `signed_digest` must each stay unique among the
// rows. `wrap` is left to its default.
constexpr TokenAlgorithm algorithms[] = {
    {Nid::gost3410_2001, 32, Nid::gost3411_94_cryptopro_params, Nid::gost3410_2001_with_gost3411_94,
     CKM_GOSTR3410_KEY_PAIR_GEN, CKM_GOSTR3410, CKM_GOSTR3410_DERIVE, CKM_GOSTR3411},
    {Nid::gost3410_2012_256, 32, Nid::gost3411_2012_256, Nid::gost3411_2012_256, CKM_GOSTR3410_KEY_PAIR_GEN,
     CKM_GOSTR3410, CKM_GOSTR3410_12_DERIVE, CKM_GOSTR3411_12_256},
    {Nid::gost3410_2012_512, 64, Nid::gost3411_2012_512, Nid::gost3411_2012_512,
     CKM_GOSTR3410_512_KEY_PAIR_GEN, CKM_GOSTR3410_512, CKM_GOSTR3410_12_DERIVE, CKM_GOSTR3411_12_512},
};

/// 256-bit keys of both editions share their mechanisms, so only one of these shows that a token knows the
/// later one.
constexpr CK_MECHANISM_TYPE signs_of_2012[] = {CKM_GOSTR3411_12_256, CKM_GOSTR3410_WITH_GOSTR3411_12_256,
                                               CKM_GOSTR3410_512_KEY_PAIR_GEN, CKM_GOSTR3410_512};

const TokenAlgorithm* find_by(Nid TokenAlgorithm::*member, Nid nid) {
  const auto* found = std::ranges::find(algorithms, nid, member);
  return found == std::end(algorithms) ? nullptr : found;
}

// Both getters come through here, and `mechanism` is written only on success.
int get_mechanism(Nid nid, CK_MECHANISM_TYPE TokenAlgorithm::*member, CK_MECHANISM_TYPE* mechanism) {
  const TokenAlgorithm* algorithm = token_algorithm(nid);
  if (algorithm == nullptr || mechanism == nullptr) return 0;
  *mechanism = algorithm->*member;
  return 1;
}

}  // namespace

const TokenAlgorithm* token_algorithm(Nid nid) { return find_by(&TokenAlgorithm::nid, nid); }

const TokenAlgorithm* token_algorithm_signing(Nid digest) {
  return find_by(&TokenAlgorithm::signed_digest, digest);
}

int pkcs11_get_derive_mechanism_type(Nid algorithm, CK_MECHANISM_TYPE* mechanism) {
  return get_mechanism(algorithm, &TokenAlgorithm::derive, mechanism);
}

int pkcs11_get_wrap_mechanism_type(Nid algorithm, CK_MECHANISM_TYPE* mechanism) {
  return get_mechanism(algorithm, &TokenAlgorithm::wrap, mechanism);
}

// Signing is in all four methods, so a token that neither derives nor unwraps still gets one.
const EVP_PKEY_METHOD* TokenAbilities::key_method() const {
  if (unwraps) return derives ? EVP_PKEY_METHOD_pkcs11_kek_cek_method() : EVP_PKEY_METHOD_pkcs11_cek_method();
  return derives ? EVP_PKEY_METHOD_pkcs11_kek_method() : EVP_PKEY_METHOD_pkcs11_sign_method();
}

void TokenAbilities::permit(PKCS11_ATTRIBUTES& private_key) const {
  if (derives) private_key.set_flag(CKA_DERIVE, true);
  if (unwraps) private_key.set_flag(CKA_UNWRAP, true);
}

std::optional<TokenAbilities> abilities_of(PKCS11_OBJECT& token, Nid algorithm) {
  const TokenAlgorithm* needs = token_algorithm(algorithm);
  if (needs == nullptr) return TokenAbilities{};
  const auto offered = list_mechanisms(token);
  if (!offered) return std::nullopt;

  const auto offers = [&](CK_MECHANISM_TYPE type) { return std::ranges::count(*offered, type) > 0; };
  // A token that lists only `CKM_GOSTR3410`, `CKM_GOSTR3410_KEY_PAIR_GEN` and `CKM_GOSTR3411` can
  // sign and generate with 256-bit keys, yet shows none of `signs_of_2012`: for
  // `gost3410_2012_256`, `signs` is true and `is_supported` false.
  const bool knows_edition = algorithm == Nid::gost3410_2001 || std::ranges::any_of(signs_of_2012, offers);
  return TokenAbilities{.signs = offers(needs->sign),
                        .is_supported = offers(needs->sign) && offers(needs->generate) && knows_edition,
                        .derives = offers(needs->derive),
                        .unwraps = offers(needs->wrap)};
}

Found pkcs11_key_algorithm_supported(PKCS11_OBJECT* token, Nid algorithm) {
  if (token == nullptr) return Found::no;
  const auto abilities = abilities_of(*token, algorithm);
  // A token that fails to list its mechanisms gives an error and not a no, so that the caller can
  // tell a failure from a lack.
  if (!abilities) return Found::error;
  return abilities->is_supported ? Found::yes : Found::no;
}

}  // namespace tarnwell
