// EVP_PKEY, the record that holds an asymmetric key of any algorithm.
#pragma once

#include <memory>
#include <variant>

#include "frame/base/shared.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct ECGOST;
struct GOSTS;

struct EVP_PKEY {
  Nid type = Nid::undef;       ///< As `EVP_PKEY_type` gives it.
  Nid save_type = Nid::undef;  ///< As it was given.

  /// Each pointer stands for one of that key's own references.
  std::variant<std::monostate, std::shared_ptr<GOSTS>, std::shared_ptr<ECGOST>> key;
  ReferenceCount references;
};

/// A record without a key. A further holder takes `share(record)`.
EVP_PKEY* EVP_PKEY_new();

/// Drops one reference; null is ignored.
void EVP_PKEY_free(EVP_PKEY* record);
TARNWELL_OWNED(EVP_PKEY, EVP_PKEY_free);

/// The key algorithm of a key or signature algorithm, or `Nid::undef`.
Nid EVP_PKEY_type(Nid nid);

/// Whether keys of that type, as `EVP_PKEY_type` gives it, are held in a `Key`.
template <class Key>
bool is_held_in(Nid type);
template <>
bool is_held_in<GOSTS>(Nid type);
template <>
bool is_held_in<ECGOST>(Nid type);

/// Takes over the caller's reference to `key` and releases the key held before. A null argument, or a `nid`
/// whose keys are of another kind, gives 0 and leaves the reference with the caller.
template <class Key>
int EVP_PKEY_assign(EVP_PKEY* record, Nid nid, Key* key) {
  if (record == nullptr || key == nullptr || !is_held_in<Key>(EVP_PKEY_type(nid))) return 0;
  record->key = std::shared_ptr<Key>{key, Release<Key>{}};
  record->type = EVP_PKEY_type(nid);
  record->save_type = nid;
  return 1;
}

/// The inner key, which stays the record's: `key_in<ECGOST>(record)`. Null for a null record and for a key of
/// another kind.
template <class Key>
Key* key_in(const EVP_PKEY* record) {
  const auto* key = record == nullptr ? nullptr : std::get_if<std::shared_ptr<Key>>(&record->key);
  return key == nullptr ? nullptr : key->get();
}

}  // namespace tarnwell
