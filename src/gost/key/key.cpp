#include "gost/key/key.h"

#include "gost/ecgost/signature.h"

namespace tarnwell {

EVP_PKEY* EVP_PKEY_new() { return new EVP_PKEY; }

void EVP_PKEY_free(EVP_PKEY* record) { drop_reference(record); }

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

template <>
bool is_held_in<GOSTS>(Nid type) {
  return type == Nid::r3410 || type == Nid::gost3410_94;
}

template <>
bool is_held_in<ECGOST>(Nid type) {
  return type == Nid::ecr3410 || type == Nid::gost3410_2001 || type == Nid::gost3410_2012_256 ||
         type == Nid::gost3410_2012_512;
}

int EVP_PKEY_bits(const EVP_PKEY* record) {
  const BIGNUM* number = nullptr;
  if (const GOSTS* key = key_in<GOSTS>(record)) number = key->p ? key->p.get() : key->y.get();
  if (const ECGOST* key = key_in<ECGOST>(record)) number = key->curve()->p();
  return number == nullptr ? 0 : ::BN_num_bits(number);
}

int EVP_PKEY_size(const EVP_PKEY* record) {
  if (const GOSTS* key = key_in<GOSTS>(record)) {
    return record->type == Nid::r3410 ? GOSTS_size(key) : CP_R3410_size(key);
  }
  if (const ECGOST* key = key_in<ECGOST>(record)) {
    return record->type == Nid::ecr3410 ? ECGOST_size(key) : CP_ECGOST_size(key);
  }
  return 0;
}

}  // namespace tarnwell
