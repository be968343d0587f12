// Reports on libcrypto's search for primes.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The stage and the count are those of BN_GENCB_call(3); the last argument is null. It must not throw.
using KeygenCallback = void (*)(int stage, int count, void* unused);

TARNWELL_OWNED(BN_GENCB, ::BN_GENCB_free);

/// Null for null, which libcrypto takes as "no reports".
inline Owned<BN_GENCB> progress_to(KeygenCallback callback) {
  if (callback == nullptr) return nullptr;
  Owned<BN_GENCB> progress{allocated(::BN_GENCB_new())};
  ::BN_GENCB_set_old(progress.get(), callback, nullptr);
  return progress;
}

}  // namespace tarnwell
