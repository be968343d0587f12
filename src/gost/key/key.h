// EVP_PKEY, the record that holds an asymmetric key of any algorithm.
#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <variant>

#include "frame/base/shared.h"
#include "frame/base/stack.h"
#include "frame/object/nid.h"
#include "gost/ecgost/key.h"
#include "gost/r3410/dh.h"
#include "gost/r3410/key.h"

namespace tarnwell {

struct PKCS11_OBJECT;

/// What a private key was read from.
enum class SourceFormat : int { none = 0, own_form = 1, pkcs8 = 3, encrypted_pkcs8 = 4, old_pse = 5 };

/// The operations of a key that stays on a token. A slot may be null. Their contracts are in
/// keystore/token/key/operations.h.
struct EVP_PKEY_METHOD {
  const char* name = nullptr;

  /// Takes the place of the digest record's sign slot, and gets that record's `type` and hash. It may change
  /// the hash. `*signature_length` is 0 on entry.
  int (*sign)(Nid type, uint8_t* hash, int hash_length, uint8_t* signature, int* signature_length,
              const EVP_PKEY* record) = nullptr;

  int (*kek_generate)(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek,
                      int* kek_length) = nullptr;
  int (*cek_decrypt)(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* wrapped, int wrapped_length,
                     const uint8_t* ukm, uint8_t* cek, int* cek_length) = nullptr;
  int (*digest)(const EVP_PKEY* record, const void* data, int length, uint8_t* hash,
                int* hash_length) = nullptr;

  /// Runs when the record goes, after its inner key and its PSE.
  int (*finish)(EVP_PKEY* record) = nullptr;
};

/// It is counted. Threads may share it as far as they may share the key inside.
struct EVP_PKEY {
  ~EVP_PKEY();

  Nid type = Nid::undef;       ///< As `EVP_PKEY_type` gives it.
  Nid save_type = Nid::undef;  ///< As it was given.
  std::variant<std::monostate, Owned<RSA>, Owned<DSA>, Owned<DH>, Owned<GOSTS>, Owned<ECGOST>> key;

  /// For DSA and `Nid::r3410`, whether an AlgorithmIdentifier carries the parameters. For `Nid::ecr3410`, the
  /// number of their `ParameterMode`.
  int save_parameters = 1;
  SourceFormat source_format = SourceFormat::none;

  // See keystore/pse/key_record.h.
  std::shared_ptr<PSE> pse;  ///< Guarded by `Lock::pse`.
  std::atomic<bool> pse_applied{false};

  const EVP_PKEY_METHOD* token_method = nullptr;  ///< With it, the inner key has no private value.
  PKCS11_OBJECT* token_object = nullptr;          ///< The key's session, which the method's `finish` frees.
  ReferenceCount references;
};

/// A record without a key. A further holder takes `share(record)`.
EVP_PKEY* EVP_PKEY_new();

/// Drops one reference; null is ignored.
void EVP_PKEY_free(EVP_PKEY* record);
TARNWELL_OWNED(EVP_PKEY, EVP_PKEY_free);
TARNWELL_STACK(EVP_PKEY);

/// The key algorithm of a key or signature algorithm, or `Nid::undef`.
Nid EVP_PKEY_type(Nid nid);

/// Whether keys of that type, as `EVP_PKEY_type` gives it, are held in a `Key`.
template <class Key>
constexpr bool is_held_in(Nid type) {
  switch (type) {
    case Nid::rsa_encryption: return std::same_as<Key, RSA>;
    case Nid::dsa: return std::same_as<Key, DSA>;
    case Nid::dh_key_agreement: return std::same_as<Key, DH>;
    case Nid::r3410:
    case Nid::gost3410_94: return std::same_as<Key, GOSTS>;
    case Nid::ecr3410:
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: return std::same_as<Key, ECGOST>;
    default: return false;
  }
}

constexpr bool is_gost_type(Nid type) { return is_held_in<GOSTS>(type) || is_held_in<ECGOST>(type); }

/// Takes over the caller's reference to `key` and releases the key held before. A null argument, or a `nid`
/// whose keys are of another kind, gives 0 and leaves the reference with the caller.
template <class Key>
int EVP_PKEY_assign(EVP_PKEY* record, Nid nid, Key* key) {
  if (record == nullptr || key == nullptr || !is_held_in<Key>(EVP_PKEY_type(nid))) return 0;
  record->key = Owned<Key>{key};
  record->type = EVP_PKEY_type(nid);
  record->save_type = nid;
  return 1;
}

/// A new record around `key`; null where `EVP_PKEY_assign` fails.
template <class Key>
Owned<EVP_PKEY> make_key_record(Nid nid, Owned<Key> key) {
  Owned<EVP_PKEY> record{EVP_PKEY_new()};
  return key && is_held_in<Key>(EVP_PKEY_type(nid)) && EVP_PKEY_assign(record.get(), nid, key.release())
             ? std::move(record)
             : nullptr;
}

/// The inner key, which stays the record's: `key_in<ECGOST>(record)`. Null for a null record and for a key of
/// another kind.
template <class Key>
Key* key_in(const EVP_PKEY* record) {
  const auto* key = record == nullptr ? nullptr : std::get_if<Owned<Key>>(&record->key);
  return key == nullptr ? nullptr : key->get();
}

/// Whether there is one, clear or opaque. The zero that a new GOST key holds is none.
bool has_private_value(const EVP_PKEY* record);

/// The length in bits of the modulus or, for a GOST R 34.10-94 key without p, of y. 0 when there is none.
int EVP_PKEY_bits(const EVP_PKEY* record);

/// The most bytes that a signature by this key takes; 0 when there is no key or it lacks q.
int EVP_PKEY_size(const EVP_PKEY* record);

}  // namespace tarnwell
