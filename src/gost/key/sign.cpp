/*
 * Finishes a copy of the digest context and gives the hash to the signature function of the
 * digest's record. `hash_for` does the shared first half of signing and verifying: it refuses a
 * key whose type the digest does not list, then returns the hash. Signing prefers the key's token
 * method, while verifying goes through the digest record even for a token key.
 */
#include "gost/key/sign.h"

#include <algorithm>
#include <optional>

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

/// The hash of the message so far, if `key` is one that goes with the context's digest.
std::optional<SecretBytes> hash_for(const EVP_PKEY* key, const EVP_MD_CTX* context, const Failure& fail) {
  if (key == nullptr) return fail(Reason::null_parameter);
  EVP_MD_CTX copy;
  if (!EVP_MD_CTX_copy(&copy, context)) return std::nullopt;

  const EVP_MD& digest = *context->digest;
  // `Nid::undef` is tested apart, so a key without a type is refused even if the digest's list
  // contains that value.
  if (key->type == Nid::undef || std::ranges::count(digest.required_pkey_type, key->type) == 0) {
    return fail(EvpReason::wrong_public_key_type);
  }
  SecretBytes hash(digest.md_size);
  if (!EVP_DigestFinal(&copy, hash.data(), nullptr)) return fail(Lib::evp);
  return hash;
}

}  // namespace

int EVP_SignFinal(const EVP_MD_CTX* context, uint8_t* signature, int* length, const EVP_PKEY* key) {
  const Failure fail{Lib::evp, EvpFunction::EVP_SignFinal};
  // Cleared before any check, so the early returns below leave 0 and not a stale length.
  if (length != nullptr) *length = 0;
  if (signature == nullptr || length == nullptr) return fail(Reason::null_parameter);
  std::optional<SecretBytes> hash = hash_for(key, context, fail);
  if (!hash) return 0;

  const EVP_MD& digest = *context->digest;
  // A token method without a `sign` function falls through to the digest record's own.
  if (const EVP_PKEY_METHOD* token = key->token_method; token != nullptr && token->sign != nullptr) {
    // Any nonzero result becomes 1. On failure the length is cleared again, as the token may have
    // written to it.
    if (token->sign(digest.type, hash->data(), digest.md_size, signature, length, key)) return 1;
    *length = 0;
    return 0;
  }
  if (digest.signature.sign == nullptr) return fail(EvpReason::no_sign_function);
  return digest.signature.sign(digest.type, *hash, signature, length, *key);
}

int EVP_VerifyFinal(const EVP_MD_CTX* context, const uint8_t* signature, int length, const EVP_PKEY* key) {
  const Failure fail{Lib::evp, EvpFunction::EVP_VerifyFinal};
  if (signature == nullptr) return fail(Reason::null_parameter);
  // Refused before the length is used to form a view of the signature.
  if (length < 0) return fail(Reason::invalid_parameter);
  const std::optional<SecretBytes> hash = hash_for(key, context, fail);
  if (!hash) return 0;

  const EVP_MD& digest = *context->digest;
  if (digest.signature.verify == nullptr) return fail(EvpReason::no_verify_function);
  return digest.signature.verify(digest.type, *hash, bytes_at(signature, length), *key);
}

Nid EVP_PKEY_fix_digest(const EVP_PKEY* key, Nid requested) {
  // `requested` counts only for RSA and for types not listed: an `ecr3410` key asked to use
  // SHA-256 still gives `ecr3410_with_r3411`. The 2012 types return the NID of a hash, the older
  // GOST types that of a signature algorithm.
  switch (key == nullptr ? Nid::undef : key->type) {
    case Nid::rsa_encryption:
    case Nid::rsa: return requested == Nid::undef ? Nid::sha1 : requested;
    case Nid::dsa: return Nid::dsa;
    case Nid::r3410: return Nid::r3410_with_r3411;
    case Nid::ecr3410: return Nid::ecr3410_with_r3411;
    case Nid::gost3410_2001: return Nid::gost3410_2001_with_gost3411_94;
    case Nid::gost3410_94: return Nid::gost3410_94_with_gost3411_94;
    case Nid::gost3410_2012_256: return Nid::gost3411_2012_256;
    case Nid::gost3410_2012_512: return Nid::gost3411_2012_512;
    default: return requested;
  }
}

}  // namespace tarnwell
