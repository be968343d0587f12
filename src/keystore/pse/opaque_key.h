// Key records whose private value is kept under a PSE.
//
// A key is clear, or opaque: its private value, big-endian in 32 bytes (GOST R 34.10-94) or in as many as the
// curve's q has, is then replaced by the ciphertext of its protected form, with the MAC beside it.
#pragma once

#include "gost/ecgost/key.h"
#include "gost/r3410/key.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

/// Null for a null key. The reference stays the key's.
PSE* R3410_get_pse(const GOSTS* key);
PSE* ECGOST_get_pse(const ECGOST* key);

/// Bind the key to a PSE, which may be the one that it has, by a reference of its own. A null argument gives
/// 0.
int R3410_set_pse(GOSTS* key, PSE* pse);
int ECGOST_set_pse(ECGOST* key, PSE* pse);

/// Make the key opaque, or clear, unless it is so already. A null `pse` means the key's own, and a key
/// without one is bound to the given one. A failure changes nothing. Threads may convert a shared key.
int R3410_encrypt_opaque(GOSTS* key, PSE* pse);
int R3410_decrypt_opaque(GOSTS* key, PSE* pse);
int ECGOST_encrypt_opaque(ECGOST* key, PSE* pse);
int ECGOST_decrypt_opaque(ECGOST* key, PSE* pse);

/// Makes a key that no other thread has opaque, with this protected form as its private value.
template <class Key>
void set_protected_form(Key& key, ByteView form);

/// Writes the protected form of such a key into all of `form`; false when it does not fit.
template <class Key>
bool get_protected_form(const Key& key, MutableByteView form);

}  // namespace tarnwell
