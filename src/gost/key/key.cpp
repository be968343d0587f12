/*
 * Creates and destroys key records and answers questions about them without the caller knowing the
 * algorithm. The queries ask `key_in` for one key class after another; the variant holds a single
 * kind, so at most one answer is not null, and a null or empty record falls through to 0 or false.
 * Where two algorithms share a class, `type` tells them apart.
 */
#include "gost/key/key.h"

#include "gost/ecgost/signature.h"
#include "gost/encoding/private_value.h"

namespace tarnwell {

// The block ends the inner key's life at once. Left to the members' own destruction, the key would
// outlive `finish`, which must run last.
EVP_PKEY::~EVP_PKEY() {
  { const auto released = std::move(key); }
  pse.reset();
  if (token_method != nullptr && token_method->finish != nullptr) token_method->finish(this);
}

EVP_PKEY* EVP_PKEY_new() { return new EVP_PKEY; }

void EVP_PKEY_free(EVP_PKEY* record) { drop_reference(record); }

// A result maps to itself: `sha256_with_rsa` gives `rsa_encryption`, which gives itself. A new
// result also needs its case in `is_held_in`, or `EVP_PKEY_assign` refuses it.
Nid EVP_PKEY_type(Nid nid) {
  switch (nid) {
    case Nid::rsa_encryption:
    case Nid::rsa:
    case Nid::sha224_with_rsa:
    case Nid::sha256_with_rsa:
    case Nid::sha384_with_rsa:
    case Nid::sha512_with_rsa: return Nid::rsa_encryption;
    case Nid::dh_key_agreement: return Nid::dh_key_agreement;
    case Nid::dsa:
    case Nid::dsa_old:
    case Nid::dsa_with_sha:
    case Nid::dsa_with_sha1:
    case Nid::dsa_with_sha1_old: return Nid::dsa;
    case Nid::r3410:
    case Nid::r3410_with_r3411: return Nid::r3410;
    case Nid::ecr3410:
    case Nid::ecr3410_with_r3411: return Nid::ecr3410;
    case Nid::gost3410_94:
    case Nid::gost3410_94_with_gost3411_94: return Nid::gost3410_94;
    case Nid::gost3410_2001:
    case Nid::gost3410_2001_with_gost3411_94: return Nid::gost3410_2001;
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_256_with_digest: return Nid::gost3410_2012_256;
    case Nid::gost3410_2012_512:
    case Nid::gost3410_2012_512_with_digest: return Nid::gost3410_2012_512;
    default: return Nid::undef;
  }
}

bool has_private_value(const EVP_PKEY* record) {
  if (const RSA* key = key_in<RSA>(record)) return ::RSA_get0_d(key) != nullptr;
  if (const DSA* key = key_in<DSA>(record)) return ::DSA_get0_priv_key(key) != nullptr;
  if (const DH* key = key_in<DH>(record)) return key->priv_key != nullptr;

  PrivateValue value;
  if (const GOSTS* key = key_in<GOSTS>(record)) value = private_value_of(*key);
  if (const ECGOST* key = key_in<ECGOST>(record)) value = private_value_of(*key);
  // With a MAC any number counts, even zero; without one, zero is the blank of a new key.
  return value.number && (value.mac || !value.number->is_zero());
}

int EVP_PKEY_bits(const EVP_PKEY* record) {
  const BIGNUM* number = nullptr;
  if (const RSA* key = key_in<RSA>(record)) number = ::RSA_get0_n(key);
  if (const DSA* key = key_in<DSA>(record)) number = ::DSA_get0_p(key);
  if (const DH* key = key_in<DH>(record)) number = key->p.get();
  if (const GOSTS* key = key_in<GOSTS>(record)) number = key->p ? key->p.get() : key->y.get();
  // The length is that of the field's p, not of the group order.
  if (const ECGOST* key = key_in<ECGOST>(record)) number = key->curve()->p();
  return number == nullptr ? 0 : ::BN_num_bits(number);
}

int EVP_PKEY_size(const EVP_PKEY* record) {
  if (const RSA* key = key_in<RSA>(record)) return ::RSA_get0_n(key) == nullptr ? 0 : ::RSA_size(key);
  if (const DSA* key = key_in<DSA>(record)) return ::DSA_get0_q(key) == nullptr ? 0 : ::DSA_size(key);
  if (const GOSTS* key = key_in<GOSTS>(record)) {
    return record->type == Nid::r3410 ? GOSTS_size(key) : CP_R3410_size(key);
  }
  if (const ECGOST* key = key_in<ECGOST>(record)) {
    return record->type == Nid::ecr3410 ? ECGOST_size(key) : CP_ECGOST_size(key);
  }
  // DH keys end here too, for they sign nothing.
  return 0;
}

}  // namespace tarnwell
