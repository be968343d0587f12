// EVP_PKEY, the record that holds an asymmetric key of any algorithm.
#pragma once

#include <variant>

#include "frame/base/shared.h"
#include "frame/object/nid.h"
#include "gost/ecgost/key.h"
#include "gost/r3410/key.h"

namespace tarnwell {

/// It is counted. Threads may share it as far as they may share the key inside.
struct EVP_PKEY {
  Nid type = Nid::undef;       ///< As `EVP_PKEY_type` gives it.
  Nid save_type = Nid::undef;  ///< As it was given.
  std::variant<std::monostate, Shared<GOSTS>, Shared<ECGOST>> key;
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
  record->key = Shared<Key>{key};
  record->type = EVP_PKEY_type(nid);
  record->save_type = nid;
  return 1;
}

/// The inner key, which stays the record's: `key_in<ECGOST>(record)`. Null for a null record and for a key of
/// another kind.
template <class Key>
Key* key_in(const EVP_PKEY* record) {
  const auto* key = record == nullptr ? nullptr : std::get_if<Shared<Key>>(&record->key);
  return key == nullptr ? nullptr : key->get();
}

/// The length of p in bits or, for a GOST R 34.10-94 key without p, that of y. 0 when there is none.
int EVP_PKEY_bits(const EVP_PKEY* record);

/// The most bytes that a signature by this key takes; 0 when there is no key or it lacks q.
int EVP_PKEY_size(const EVP_PKEY* record);

}  // namespace tarnwell
