// Binding a key record to a PSE, and moving its GOST private value between clear and opaque.
//
// The PSE protects no other kind of key, and none that stays on a token: those succeed unchanged. Threads may
// bind and convert a shared record.
#pragma once

#include "gost/key/key.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

/// 0 and null for a null record. The reference stays the record's.
int EVP_PKEY_is_pse(const EVP_PKEY* record);
PSE* EVP_PKEY_get_pse(const EVP_PKEY* record);

/// Replaces the binding, by a reference of its own. A null `pse` changes nothing and succeeds.
int EVP_PKEY_set_pse(EVP_PKEY* record, PSE* pse);

/// Binds `pse`, if there is one, and makes the key opaque under the record's PSE, or else under the inner
/// key's.
int EVP_PKEY_encrypt_opaque(EVP_PKEY* record, PSE* pse);

/// Makes the key clear with `pse`, which is not bound to the record, or else with the bound one. With neither
/// it SUCCEEDS and leaves the key opaque.
int EVP_PKEY_decrypt_opaque(EVP_PKEY* record, PSE* pse);

/// Decrypts like that, then computes a missing public value, for which it needs the record to itself; a key
/// that stays opaque goes without. A key that is not a GOST one succeeds, but leaves an entry.
int EVP_PKEY_generate_pubkey(EVP_PKEY* record, PSE* pse);

}  // namespace tarnwell
