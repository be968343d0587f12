#include "jni/token/brisel_cache.h"

#include <map>
#include <string>
#include <utility>

#include "frame/base/flags.h"
#include "frame/error/state.h"

namespace tarnwell {
namespace {

using Entries = std::map<std::string, Shared<PKEY_CTX>, std::less<>>;

/// Guarded by `Lock::evp_pkey`. Entries are destroyed only after that is released: the last reference to a
/// key closes its session, and so may wait for another thread's user to type a PIN.
struct PKEY_CACHE {
  Entries entries;
  KeyEpoch epoch{};
};

constinit PKEY_CACHE* cache = nullptr;

bool store(const char* path, PKEY_CTX* key, KeyEpoch opened_in) {
  Shared<PKEY_CTX> reference = share(key);
  const GlobalLock lock{Lock::evp_pkey};
  if (opened_in != cache->epoch) return false;
  cache->entries[path].swap(reference);
  return true;
}

}  // namespace

int PKEY_CACHE_init() {
  if (cache == nullptr) cache = new PKEY_CACHE;
  // What the start left on this thread's queue belongs to no call from Java.
  ERR_remove_state();
  return 1;
}

void PKEY_CACHE_close() noexcept { delete std::exchange(cache, nullptr); }

PKEY_CTX* PKEY_CACHE_get_pkey(const char* path) {
  if (cache == nullptr) return nullptr;
  PKEY_CTX* key = nullptr;
  if (path != nullptr) {
    const GlobalLock lock{Lock::evp_pkey};
    const auto entry = cache->entries.find(std::string_view{path});
    if (entry != cache->entries.end()) key = add_reference(entry->second.get());
  }
  ERR_remove_state();
  return key;
}

KeyEpoch PKEY_CACHE_epoch() {
  const GlobalLock lock{Lock::evp_pkey};
  return cache == nullptr ? KeyEpoch{} : cache->epoch;
}

int PKEY_CACHE_put_pkey(const char* path, PKEY_CTX* key, KeyEpoch opened_in) {
  const bool stored = cache != nullptr && path != nullptr && key != nullptr && store(path, key, opened_in);
  // The key that this one replaced may have closed its session, and left what the token said.
  ERR_remove_state();
  return stored;
}

int PKEY_CACHE_remove_pkey(const char* path) {
  if (cache == nullptr || path == nullptr) {
    ERR_remove_state();
    return 0;
  }
  Entries::node_type removed;
  const GlobalLock lock{Lock::evp_pkey};
  if (const auto entry = cache->entries.find(std::string_view{path}); entry != cache->entries.end()) {
    removed = cache->entries.extract(entry);
  }
  return 1;
}

KeyChange::~KeyChange() {
  if (cache == nullptr) return;
  Entries removed;
  const GlobalLock lock{Lock::evp_pkey};
  removed.swap(cache->entries);
  cache->epoch = KeyEpoch{number_of(cache->epoch) + 1};
}

}  // namespace tarnwell
