/*
 * Turns a record's sequence number into a key by passing the root key through three KDF steps,
 * each keyed by the result of the one before. `TLSTREE_init` stores the root and gives each level
 * its label and mask, and `TLSTREE_update` then walks the levels from first to last. A level keeps
 * its last key and derives again only when its masked number changes, so neighbouring records
 * share most of the work.
 */
#include "gost/kdf/tlstree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "frame/error/codes/tc26alg.h"
#include "frame/error/failure.h"
#include "gost/kdf/kdf_tree.h"

namespace tarnwell {
namespace {

// The zero bits at the low end of a mask set how long a key lasts. At the third level the
// Kuznyechik mask clears 6 bits, so 64 records share a key, and the Magma mask clears 12, so 4096
// do.
struct Level {
  const char* label;
  uint64_t kuznyechik_mask;
  uint64_t magma_mask;
};

// C1 to C3 of RFC 9189, section 8.1.1. Each mask holds the bits of the one before it, so a level's cached
// key is good for as long as its own masked number stays the same.
constexpr std::array<Level, 3> levels{{
    {"level1", 0xFFFFFFFF00000000, 0xFFFFFFC000000000},
    {"level2", 0xFFFFFFFFFFF80000, 0xFFFFFFFFFE000000},
    {"level3", 0xFFFFFFFFFFFFFFC0, 0xFFFFFFFFFFFFF000},
}};

}  // namespace

DIVERS* DIVERS_new() { return new DIVERS; }

void DIVERS_free(DIVERS* level) { delete level; }

int DIVERS_init(DIVERS* level, const char* label, uint64_t mask) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::DIVERS_init};
  if (level == nullptr || label == nullptr) return fail(Reason::internal_error);

  *level = {label, mask};
  return 1;
}

const BUFFER* DIVERS_update(DIVERS* level, const uint8_t* key, uint64_t sequence_number) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::DIVERS_update};
  if (level == nullptr || level->label == nullptr) return fail(Reason::internal_error);

  const uint64_t number = sequence_number & level->mask;
  // The test for a key comes first because `cached_number` starts at 0, which is also a real
  // masked number. `key` is not compared, so a level that is to use another key must go through
  // `DIVERS_init` first.
  if (level->cached_key && level->cached_number == number) return level->cached_key.get();

  // The seed is always the full eight bytes, leading zeros included.
  std::array<uint8_t, sizeof number> seed;
  store_be(seed.data(), number);
  Owned<BUFFER> derived = make_buffer(TLSTREE::key_size);
  if (!KDF_TREE_GOSTR3411_2012_256(key, TLSTREE::key_size, level->label, std::strlen(level->label),
                                   seed.data(), seed.size(), derived->data, derived->length,
                                   /*counter_size=*/1)) {
    return fail(Reason::internal_error);
  }
  // Key and number change together and only after success, so a failed derivation leaves the
  // earlier pair valid.
  level->cached_key = std::move(derived);
  level->cached_number = number;
  return level->cached_key.get();
}

TLSTREE* TLSTREE_new() { return new TLSTREE; }

void TLSTREE_free(TLSTREE* tree) { delete tree; }

int TLSTREE_init(TLSTREE* tree, const uint8_t* root, TlsTreeType type) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::TLSTREE_init};
  if (tree == nullptr) return fail(Reason::internal_error);

  const TLSTREE earlier = std::exchange(*tree, {});  // Wiped on return, since `root` may lie in it.
  // From here on a failure leaves the tree without a root, and `TLSTREE_update` refuses such a
  // tree.
  if (root == nullptr) return fail(Reason::internal_error);
  if (type != TlsTreeType::kuznyechik && type != TlsTreeType::magma) {
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }

  tree->root = make_buffer(bytes_at(root, TLSTREE::key_size));
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    DIVERS_init(&tree->levels[i], level.label,
                type == TlsTreeType::magma ? level.magma_mask : level.kuznyechik_mask);
  }
  return 1;
}

int TLSTREE_update(TLSTREE* tree, uint64_t sequence_number, uint8_t* output) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::TLSTREE_update};
  if (tree == nullptr || output == nullptr || !tree->root) return fail(Reason::internal_error);

  const BUFFER* key = tree->root.get();
  // With Kuznyechik, record 70 has the masked numbers 0, 0 and 64. Record 71 has the same and
  // derives nothing, while record 128 changes only the third and costs one derivation.
  for (DIVERS& level : tree->levels) {
    key = DIVERS_update(&level, key->data, sequence_number);
    if (key == nullptr) return fail(Reason::internal_error);
  }
  std::ranges::copy(key->bytes(), output);
  return 1;
}

}  // namespace tarnwell
