// The PSE (personal security environment) in memory: a master key, which protects the key-encryption key
// (KEK), which protects private keys and the generator's seed.
//
// Once open, a PSE may serve any number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frame/base/shared.h"
#include "gost/hash/gosth.h"
#include "keystore/pse/protected_form.h"

namespace tarnwell {

struct PSE {
  // In a shared PSE these three are under `Lock::pse`.
  GOSTE_KEY master_key;
  GOSTE_KEY kek;  ///< Holds no key, and so refuses all work, until one is generated or loaded.
  std::array<uint8_t, gosth_size> fingerprint{};

  // Whoever opens the PSE sets these two before sharing it.
  Secret<Sbox> sbox{};  ///< Of both keys. The older layout on disk keeps it secret.
  std::optional<std::string> path;

  ReferenceCount references;
};

/// A PSE without keys.
PSE* PSE_new();

/// Returns `pse` with one more reference; null for null.
PSE* PSE_dup(PSE* pse);

/// Both drop one reference, the last of which wipes the keys; null is ignored.
void PSE_free(PSE* pse);
void PSE_close(PSE* pse);
TARNWELL_OWNED(PSE, PSE_free);

/// One more reference, in the form that key records hold: they lie in a layer that cannot call `PSE_free`.
inline std::shared_ptr<PSE> binding_to(PSE* pse) { return {PSE_dup(pse), PSE_free}; }

/// A PSE with a copy of the S-box, and no keys.
Owned<PSE> make_pse(const uint8_t* sbox);

/// A PSE with the master key that `PSE_load_mkey` reads, and no KEK.
PSE* PSE_init(const char* master_key_path, const uint8_t* masks, int masks_length, SboxId sbox_id);

/// The KEK goes on working. Null is ignored.
void PSE_destroy_mkey(PSE* pse);

/// 32 bytes from `RAND_bytes`.
int PSE_key32_generate(uint8_t* out);

/// Give the PSE a new KEK, or the one it had, and its fingerprint. `protected_kek` is the KEK's 36-byte
/// protected form under the master key. A failure changes nothing.
int PSE_generate_kek(PSE* pse, uint8_t* protected_kek);
int PSE_load_kek(PSE* pse, const uint8_t* protected_kek);

/// Computes `fingerprint`: GOST R 34.11-94, with the PSE's CIPHER S-box, of the master key given twice. It is
/// in the order of `GOSTH_final`, the reverse of what other tools print.
int PSE_finger_print(PSE* pse);

}  // namespace tarnwell
