/*
 * Builds PKEY summaries around a counted reference to a key. The full path completes the public
 * key, proves that it can be encoded and takes the fingerprint, while the light one only reads
 * type and size. Code that changes the key's save_parameters here does so under Lock::evp_pkey.
 */
#include "keystore/key/summary.h"

#include "frame/base/lock.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "gost/key/public_key_info.h"
#include "gost/key/validation.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

constexpr Failure fail_splitting{Lib::cadb, CadbFunction::PKEY_split};

/// `Nid::undef` for a key that has no summary.
Nid summary_type_of(const EVP_PKEY* key) {
  if (key->type == Nid::rsa_encryption) return Nid::rsa;
  return key->type == Nid::dsa || is_gost_type(key->type) ? key->type : Nid::undef;
}

Owned<PKEY> make_summary(Shared<EVP_PKEY> key, Nid type) {
  Owned<PKEY> summary{PKEY_new()};
  summary->type = type;
  // The size is read before the reference is moved into the summary, after which key is empty.
  summary->bits = EVP_PKEY_bits(key.get());
  summary->key = std::move(key);
  return summary;
}

/// While it lives the key's encodings carry its parameters in full.
class ParametersSaved {
 public:
  explicit ParametersSaved(EVP_PKEY& key) : key_{key}, before_{std::exchange(key.save_parameters, 1)} {}
  ~ParametersSaved() { key_.save_parameters = before_; }
  ParametersSaved(const ParametersSaved&) = delete;
  ParametersSaved& operator=(const ParametersSaved&) = delete;

 private:
  // Declared first, so the lock is held before the constructor exchanges save_parameters. It is
  // released after the destructor's body has put the old value back, since members are destroyed
  // after that body.
  GlobalLock lock_{Lock::evp_pkey};
  EVP_PKEY& key_;
  int before_;
};

bool has_public_key_info(EVP_PKEY& key) {
  const ParametersSaved saved{key};
  X509_PUBKEY* info = nullptr;
  X509_PUBKEY_set(&info, &key);
  return Owned<X509_PUBKEY>{info} != nullptr;
}

}  // namespace

PKEY* PKEY_new() { return new PKEY; }

void PKEY_clean(PKEY* summary) {
  // Assigning through the base type leaves the reference count, which lies in PKEY itself, as it
  // was.
  if (summary != nullptr) static_cast<KeySummary&>(*summary) = {};
}

int PKEY_free(PKEY* summary) { return drop_reference(summary); }

Owned<PKEY> summarise(Shared<EVP_PKEY> key, Nid type, PSE* pse) {
  // The public value has to exist before the key can be encoded or fingerprinted. This step works
  // on the caller's key itself, so its effect stays even if a later step fails.
  if (!EVP_PKEY_generate_pubkey(key.get(), pse) || !has_public_key_info(*key)) return nullptr;
  Owned<PKEY> summary = make_summary(std::move(key), type);
  summary->fingerprint.reset(EVP_PKEY_get_finger_print(summary->key.get()));
  return summary->fingerprint ? std::move(summary) : nullptr;
}

PKEY* PKEY_split(EVP_PKEY* key, PSE* pse) {
  if (key == nullptr) return nullptr;
  const Nid type = summary_type_of(key);
  Owned<PKEY> summary = type == Nid::undef ? nullptr : summarise(share(key), type, pse);
  if (!summary) return fail_splitting(Lib::cadb);

  // Only an r3410 key without a private value is marked; for the others the kind stays
  // KeyKind::any.
  if (type == Nid::r3410 && !has_private_value(key)) summary->kind = KeyKind::public_r3410;
  return summary.release();
}

PKEY* PKEY_split_light(EVP_PKEY* key) {
  if (key == nullptr) return nullptr;
  const Nid type = summary_type_of(key);
  if (type == Nid::undef) return fail_splitting(Lib::cadb);
  return make_summary(share(key), type).release();
}

int PKEY_set_params_type(PKEY* summary, int value) {
  const Failure fail{Lib::cadb, CadbFunction::PKEY_get};
  if (summary == nullptr || !summary->key) return fail(Reason::internal_error, Lib::cadb);
  // The same lock that ParametersSaved holds, so its destructor cannot overwrite the value stored
  // here with an older one.
  const GlobalLock lock{Lock::evp_pkey};
  summary->key->save_parameters = value;
  return 1;
}

// EVP_PKEY_cmp also has negative results, for keys that differ in type or cannot be compared.
// Testing for exactly 1 turns those into 0, and two null summaries are not equal either.
int PKEY_cmp(const PKEY* a, const PKEY* b) {
  return a != nullptr && b != nullptr && a->key && b->key && EVP_PKEY_cmp(a->key.get(), b->key.get()) == 1;
}

}  // namespace tarnwell
