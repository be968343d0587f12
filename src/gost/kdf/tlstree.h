// TLSTREE (RFC 9189, section 8.1): a key for each TLS record, derived from a root key in three levels.
#pragma once

#include <array>
#include <cstdint>

#include "frame/base/buffer.h"

namespace tarnwell {

/// One level of a tree. It derives a key only when the masked sequence number changes, whatever the key that
/// it is given.
struct DIVERS {
  const char* label = nullptr;  ///< Not owned.
  uint64_t mask = 0;
  uint64_t cached_number = 0;
  Owned<BUFFER> cached_key;
};

DIVERS* DIVERS_new();

/// Wipes and frees; null is ignored.
void DIVERS_free(DIVERS* level);
TARNWELL_OWNED(DIVERS, DIVERS_free);

/// Also drops the cached key. The label must outlive the level.
int DIVERS_init(DIVERS* level, const char* label, uint64_t mask);

/// The 32 bytes derived from the 32-byte `key`. They are the level's, and last until its next call.
const BUFFER* DIVERS_update(DIVERS* level, const uint8_t* key, uint64_t sequence_number);

/// The cipher suite, which decides how often the keys change.
enum class TlsTreeType : int { kuznyechik = 1, magma = 2 };

/// It belongs to one thread at a time.
struct TLSTREE {
  static constexpr int key_size = 32;

  Owned<BUFFER> root;
  std::array<DIVERS, 3> levels;
};

TLSTREE* TLSTREE_new();

/// Wipes and frees; null is ignored.
void TLSTREE_free(TLSTREE* tree);
TARNWELL_OWNED(TLSTREE, TLSTREE_free);

/// Takes a copy of the 32-byte root key. An earlier root and its keys are wiped, also when the call fails.
int TLSTREE_init(TLSTREE* tree, const uint8_t* root, TlsTreeType type);

/// Writes the 32-byte key of the record with that number.
int TLSTREE_update(TLSTREE* tree, uint64_t sequence_number, uint8_t* output);

}  // namespace tarnwell
