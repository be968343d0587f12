// The keys that have signed, kept open under the paths that Java gave: opening one is slow, and may ask for
// a PIN. Entries never expire. Without a cache, or for a null path, each operation does nothing and gives 0
// or null; none pushes an entry.
//
// Lookups and insertions empty the calling thread's error state, and so do removals that fail. A removal
// that succeeds leaves it: after a failed signature the caller still reads the token's answer.
#pragma once

#include <cstdint>

#include "keystore/key/context.h"

namespace tarnwell {

/// The library's load and unload call these. The first also empties the calling thread's error state, in
/// which the library's start may have left entries.
int PKEY_CACHE_init();
void PKEY_CACHE_close() noexcept;

/// A new reference to the context, or null. Paths are compared byte for byte.
PKEY_CTX* PKEY_CACHE_get_pkey(const char* path);

/// Counts the changes to stored keys.
enum class KeyEpoch : uint64_t {};
KeyEpoch PKEY_CACHE_epoch();

/// Takes a reference of its own, in place of any other under the path. `opened_in` is the epoch from before
/// the key was read: after a change since then the key may be the replaced one, and is not taken.
int PKEY_CACHE_put_pkey(const char* path, PKEY_CTX* key, KeyEpoch opened_in);

/// 1 also when there was no such entry.
int PKEY_CACHE_remove_pkey(const char* path);

/// Stands around whatever may replace or remove a stored key, and empties the whole cache when it goes: one
/// key has many spellings of its path, and even a failure may have changed something.
class KeyChange {
 public:
  KeyChange() = default;
  ~KeyChange();
  KeyChange(const KeyChange&) = delete;
  KeyChange& operator=(const KeyChange&) = delete;
};

}  // namespace tarnwell
