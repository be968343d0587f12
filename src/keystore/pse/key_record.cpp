/*
 * Binds key records to a PSE and converts their GOST private values between clear and opaque. The
 * binding is a shared reference, read and replaced under the PSE lock, and the conversions work on
 * a copy of it outside that lock. Both directions go through `convert`, which picks the function
 * for the kind of key inside, and computing a public value first decrypts the private one.
 */
#include "keystore/pse/key_record.h"

#include "frame/base/lock.h"
#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "gost/encoding/private_value.h"
#include "keystore/pse/opaque_key.h"

namespace tarnwell {
namespace {

/// Keeps the PSE alive should another thread bind the record anew.
std::shared_ptr<PSE> bound_pse(const EVP_PKEY* record) {
  // The reference must be copied under the lock, since `EVP_PKEY_set_pse` may be replacing it at
  // the same moment.
  const GlobalLock lock{Lock::pse};
  return record == nullptr ? nullptr : record->pse;
}

bool is_protectable(const EVP_PKEY& record) {
  return is_gost_type(record.type) && record.token_method == nullptr;
}

/// One direction of the conversion, for both kinds of key.
struct Conversion {
  int (*of_r3410)(GOSTS*, PSE*);
  int (*of_ecgost)(ECGOST*, PSE*);
};

bool convert(EVP_PKEY& record, PSE* pse, Conversion conversion) {
  if (GOSTS* key = key_in<GOSTS>(&record)) {
    if (!conversion.of_r3410(key, pse)) return false;
    // The inner key takes on this PSE only if it has none; an existing link stays, even to another
    // PSE.
    if (R3410_get_pse(key) == nullptr) R3410_set_pse(key, pse);
  }
  if (ECGOST* key = key_in<ECGOST>(&record)) {
    if (!conversion.of_ecgost(key, pse)) return false;
    if (ECGOST_get_pse(key) == nullptr) ECGOST_set_pse(key, pse);
  }
  record.pse_applied = true;
  return true;
}

// A private value with a MAC is still opaque, and no public value can be computed from it. That
// counts as success, and the key stays without one.
bool complete(GOSTS& key) {
  const bool has_public_value = key.y && !::BN_is_zero(key.y.get());
  return has_public_value || private_value_of(key).mac || R3410_generate_pubkey(&key);
}

bool complete(ECGOST& key) {
  const bool has_public_value = key.Q() != nullptr && !ECPOINT_is_infinity(key.Q());
  return has_public_value || private_value_of(key).mac || ECGOST_generate_pubkey(&key);
}

}  // namespace

int EVP_PKEY_is_pse(const EVP_PKEY* record) { return bound_pse(record) != nullptr; }

// The copied reference ends with this call, so the pointer is good only while the record's
// binding, or another reference, keeps the PSE alive.
PSE* EVP_PKEY_get_pse(const EVP_PKEY* record) { return bound_pse(record).get(); }

int EVP_PKEY_set_pse(EVP_PKEY* record, PSE* pse) {
  if (record == nullptr) return 0;
  const GlobalLock lock{Lock::pse};
  if (pse != nullptr) record->pse = binding_to(pse);
  return 1;
}

int EVP_PKEY_encrypt_opaque(EVP_PKEY* record, PSE* pse) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_encrypt_opaque};
  if (record == nullptr) return fail(Lib::pse);
  if (record->token_method != nullptr) return 1;

  EVP_PKEY_set_pse(record, pse);
  // The temporary reference lasts until the whole condition is evaluated, so the PSE outlives the
  // conversion even if another thread rebinds the record meanwhile.
  if (is_protectable(*record) &&
      !convert(*record, bound_pse(record).get(), {R3410_encrypt_opaque, ECGOST_encrypt_opaque})) {
    return fail(Lib::pse);
  }
  return 1;
}

int EVP_PKEY_decrypt_opaque(EVP_PKEY* record, PSE* pse) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_decrypt_opaque};
  if (record == nullptr) return fail(Lib::pse);

  // Held in a variable to the end of the function, because `pse` may point into it.
  const std::shared_ptr<PSE> bound = bound_pse(record);
  if (pse == nullptr) pse = bound.get();
  if (pse == nullptr || !is_protectable(*record) || !has_private_value(record)) return 1;
  if (!convert(*record, pse, {R3410_decrypt_opaque, ECGOST_decrypt_opaque})) return fail(Lib::pse);
  return 1;
}

int EVP_PKEY_generate_pubkey(EVP_PKEY* record, PSE* pse) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PKEY_generate_pubkey};
  if (record == nullptr) return fail(Lib::pse);
  if (!is_gost_type(record->type)) return fail(Reason::unknown_algorithm).returning(1);
  // Has to come first: the public value is computed from the clear private value.
  if (!EVP_PKEY_decrypt_opaque(record, pse)) return fail(Lib::pse);

  GOSTS* key = key_in<GOSTS>(record);
  if (!(key != nullptr ? complete(*key) : complete(*key_in<ECGOST>(record)))) return fail(Lib::pse);
  return 1;
}

}  // namespace tarnwell
