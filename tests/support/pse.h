// Open PSEs whose keys a test knows.
#pragma once

#include <string>

#include "keystore/pse/pse31.h"
#include "keystore/pse/wrap.h"
#include "support/hex.h"

namespace tarnwell {

/// The one key serves as master key and as KEK.
inline Owned<PSE> pse_with_key(ByteView key, SboxId sbox_id = SboxId::cryptopro_a) {
  Owned<PSE> pse = make_pse(GOSTE_nid2sbox(sbox_id));
  GOSTE_KEY_init(&pse->master_key, key.data());
  GOSTE_KEY_init(&pse->kek, key.data());
  return pse;
}

inline std::string fingerprint_of(PSE* pse) {
  const Owned<BUFFER> fingerprint{PSE31_finger_print(pse)};
  return fingerprint ? to_hex(fingerprint->bytes()) : "(null)";
}

/// The protected form under the KEK; empty on failure.
inline Bytes wrapped(PSE* pse, ByteView clear) {
  Bytes opaque(clear.size() + goste_mac_size);
  return PSE_wrap(pse, clear.data(), opaque.data(), static_cast<int>(clear.size())) ? opaque : Bytes{};
}

}  // namespace tarnwell
