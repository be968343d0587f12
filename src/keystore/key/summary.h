// PKEY, a key record together with what callers ask about it most: its type, size and fingerprint.
#pragma once

#include "frame/base/stack.h"
#include "gost/evp/cipher.h"
#include "gost/key/key.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

enum class KeyKind : int32_t { any = 0, public_r3410 = 2 };

/// All that `PKEY_clean` empties.
struct KeySummary {
  Nid type = Nid::undef;  ///< The key's, but that RSA is `Nid::rsa` unless it was generated as the other.
  int bits = 0;
  KeyKind kind = KeyKind::any;  ///< Only `PKEY_split` tells.
  bool signs_only = false;      ///< The key is on a token that can neither agree on keys nor unwrap them.
  Shared<EVP_PKEY> key;
  Owned<BUFFER> fingerprint;           ///< See `EVP_PKEY_get_finger_print`; may be absent.
  const EVP_CIPHER* cipher = nullptr;  ///< For writing the key under a password; null leaves it to the type.
};

/// It is counted. Threads may share it as far as they may share its key.
struct PKEY : KeySummary {
  ReferenceCount references;
};

/// A summary without a key.
PKEY* PKEY_new();

/// Empties all but the reference count; null is ignored.
void PKEY_clean(PKEY* summary);

/// Drops one reference and returns the number left; null gives 0.
int PKEY_free(PKEY* summary);
TARNWELL_OWNED(PKEY, PKEY_free);
TARNWELL_STACK(PKEY);

/// A summary with its own reference to `key`, which first goes through `EVP_PKEY_generate_pubkey` with `pse`.
PKEY* PKEY_split(EVP_PKEY* key, PSE* pse);

/// The same without touching the key, and so without kind or fingerprint.
PKEY* PKEY_split_light(EVP_PKEY* key);

/// What `PKEY_split` and the generators share: completes the public key, checks that it can be written as a
/// SubjectPublicKeyInfo, and takes its fingerprint. The caller reports a failure.
Owned<PKEY> summarise(Shared<EVP_PKEY> key, Nid type, PSE* pse);

/// Stores the `save_parameters` of the summary's key. PKCS #8 then loses a curve that is written as NULL, and
/// GOST R 34.10-94 parameters that are left out and are not the default ones.
int PKEY_set_params_type(PKEY* summary, int value);

/// 1 when both summaries hold keys with the same public value (`EVP_PKEY_cmp`), else 0; no entry.
int PKEY_cmp(const PKEY* a, const PKEY* b);

}  // namespace tarnwell
