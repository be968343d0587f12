// The domain parameters of key records. Only DSA keys and those of our own two GOST types can lack, lend or
// compare theirs; the CryptoPro and TC26 types always name a set.
#pragma once

#include "gost/key/key.h"

namespace tarnwell {

/// Stores `save_parameters` and returns `mode`; 0, changing nothing, for the other types.
int EVP_PKEY_save_parameters(EVP_PKEY* record, int mode);

/// 1 or 0; 0 for the other types.
int EVP_PKEY_missing_parameters(const EVP_PKEY* record);

/// The types must be equal and `from` complete. An elliptic key comes to share the curve, and takes the
/// version, the parameter mode and the point form. The other types succeed unchanged.
int EVP_PKEY_copy_parameters(EVP_PKEY* to, const EVP_PKEY* from);

/// 1 for equal parameters and 0 for others, missing ones too; -1 for different types and for the other types.
int EVP_PKEY_cmp_parameters(const EVP_PKEY* a, const EVP_PKEY* b);

/// The group of a DSA or GOST R 34.10-94 key, and its public value. Any of them may be absent.
struct SubgroupKey {
  const BIGNUM* p = nullptr;
  const BIGNUM* q = nullptr;
  const BIGNUM* g = nullptr;
  const BIGNUM* y = nullptr;

  bool has_parameters() const { return p != nullptr && q != nullptr && g != nullptr; }
};

/// The numbers stay the record's; all are absent for a key of another kind.
SubgroupKey subgroup_key_in(const EVP_PKEY* record);

/// Replaces all three; none may be absent.
void set_dsa_parameters(DSA& key, Owned<BIGNUM> p, Owned<BIGNUM> q, Owned<BIGNUM> g);

}  // namespace tarnwell
