/*
 * Has the token derive a key-encryption key from its private key and the software key's public
 * one, computes the same secret in memory with the two halves exchanged, and compares the results
 * in constant time.
 */
#include "keystore/token/key/diagnostics.h"

#include <array>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "gost/ecgost/vko.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/key/operations.h"

namespace tarnwell {
namespace {

const EVP_PKEY* record_of(PKEY_CTX* ctx) {
  const PKEY* summary = PKEY_CTX_get_pkey(ctx);
  return summary == nullptr ? nullptr : summary->key.get();
}

}  // namespace

int pkcs11_kek_test(PKEY_CTX* token_key, PKEY_CTX* software_key) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::pkcs11_kek_test};
  const EVP_PKEY* on_token = record_of(token_key);
  const EVP_PKEY* in_memory = record_of(software_key);
  if (on_token == nullptr || in_memory == nullptr) return fail(Reason::null_parameter);
  if (token_algorithm(on_token->type) == nullptr || token_algorithm(in_memory->type) == nullptr) {
    return fail(Pkcs7Reason::unsupported_key_type);
  }

  // The bytes all differ, so a token that read the UKM in the reverse order would arrive at
  // another key.
  constexpr std::array<uint8_t, token_ukm_size> ukm{1, 2, 3, 4, 5, 6, 7, 8};
  // A 512-bit key takes Streebog-256 as well, because the result has the size of a key-encryption
  // key and not that of the curve.
  const VkoHash hash = in_memory->type == Nid::gost3410_2001 ? VkoHash::gost3411_94 : VkoHash::streebog256;
  const Owned<ECDH> party{ECGOST_dup_ECDH(key_in<ECGOST>(in_memory))};
  SecretArray<token_secret_size> expected{};
  if (!vko(party.get(), key_in<ECGOST>(on_token)->Q(), ukm, hash, expected.data())) return fail(Lib::bn);

  SecretArray<token_secret_size> derived{};
  int length = token_secret_size;
  return pkcs11_kek_generate(on_token, in_memory, ukm.data(), derived.data(), &length) &&
         equal_in_constant_time(expected, bytes_at(derived.data(), length));
}

}  // namespace tarnwell
