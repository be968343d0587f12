/*
 * Checks two key derivations against stored vectors and at their limits. KDF_TREE works in one
 * call, while a TLSTREE keeps state: init sets the root and cipher, and an update turns a sequence
 * number into a key, with the upper two levels cached for later calls. A refused init leaves the
 * tree without a usable root.
 */
#include <gtest/gtest.h>

#include "gost/kdf/kdf_tree.h"
#include "gost/kdf/tlstree.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"

namespace tarnwell {
namespace {

TEST(KdfTree, ReproducesTheKnownAnswers) {
  for (const KnownAnswer& answer : known_answers("kdf.txt", "kdf-tree")) {
    SCOPED_TRACE(answer.where);
    const Bytes key = answer.bytes("key"), label = answer.bytes("label"), seed = answer.bytes("seed");
    Bytes output(answer.number("length"));
    ASSERT_TRUE(KDF_TREE_GOSTR3411_2012_256(key.data(), key.size(), label.data(), label.size(), seed.data(),
                                            seed.size(), output.data(), output.size(), answer.number("r")));
    if (answer.has("tail")) {
      // Long outputs are stored by their last 32 bytes alone, which come out right only if the
      // block counter ran correctly to the end.
      EXPECT_EQ(to_hex(ByteView{output}.last(32)), answer.text("tail"));
    } else {
      EXPECT_EQ(to_hex(output), answer.text("output"));
    }
  }
}

TEST(KdfTree, RefusesACounterThatWouldWrap) {
  const Bytes key(32, 7);
  Bytes output(8192);
  const auto derive = [&](int length, int r) {
    return KDF_TREE_GOSTR3411_2012_256(key.data(), 32, nullptr, 0, nullptr, 0, output.data(), length, r);
  };
  EXPECT_TRUE(derive(0, 1));
  // Length 0 succeeds and writes nothing, so the buffer is still zero.
  EXPECT_EQ(output, Bytes(8192));
  // With r = 1 the counter has one byte and counts 255 blocks of 32 bytes, 8160 in all; byte 8161
  // would need block 256.
  EXPECT_TRUE(derive(255 * 32, 1));

  for (const auto& [length, r] : {std::pair{255 * 32 + 1, 1}, {32, 0}, {32, 5}, {32, -1}, {-1, 4}}) {
    EXPECT_FALSE(derive(length, r)) << length << " bytes, R = " << r;
    EXPECT_EQ(take_errors(), (Errors{{94, 101, 12}}));
  }
}

// One tree serves all the records: the levels' caches are used, and it is keyed again for the second cipher.
TEST(TlsTree, ReproducesTheKeysOfRfc9189) {
  const Owned<TLSTREE> tree{TLSTREE_new()};
  std::string cipher;
  for (const KnownAnswer& answer : known_answers("kdf.txt", "tlstree")) {
    SCOPED_TRACE(answer.where);
    if (cipher != answer.text("cipher")) {
      cipher = answer.text("cipher");
      ASSERT_TRUE(
          TLSTREE_init(tree.get(), answer.bytes("root").data(), TlsTreeType{cipher == "magma" ? 2 : 1}));
    }
    Bytes key(32);
    ASSERT_TRUE(TLSTREE_update(tree.get(), load_be<uint64_t>(answer.bytes("seqnum").data()), key.data()));
    EXPECT_EQ(to_hex(tree->levels[0].cached_key->bytes()), answer.text("key1"));
    EXPECT_EQ(to_hex(tree->levels[1].cached_key->bytes()), answer.text("key2"));
    EXPECT_EQ(to_hex(key), answer.text("key3"));
  }
}

TEST(TlsTree, GivesNoKeyOfAnEarlierRoot) {
  const KnownAnswer answer = known_answers("kdf.txt", "tlstree").front();
  const Owned<TLSTREE> tree{TLSTREE_new()};
  Bytes key(32, 1);
  EXPECT_FALSE(TLSTREE_update(tree.get(), 0, key.data()));
  EXPECT_EQ(take_errors(), (Errors{{94, 111, 12}}));

  // Both roots are used with sequence number 0, so an init that kept the first root's cached keys
  // would hand them out again for the second.
  for (const Bytes& root : {Bytes(32, 1), answer.bytes("root")}) {
    ASSERT_TRUE(TLSTREE_init(tree.get(), root.data(), TlsTreeType::kuznyechik));
    ASSERT_TRUE(TLSTREE_update(tree.get(), 0, key.data()));
  }
  EXPECT_EQ(to_hex(key), answer.text("key3"));

  EXPECT_FALSE(TLSTREE_init(tree.get(), key.data(), TlsTreeType{3}));
  EXPECT_EQ(last_error(), 9);
  // The good root from before must not survive the refused init. Reading last_error() took nothing
  // from the queue, which still holds the init's entry.
  EXPECT_FALSE(TLSTREE_update(tree.get(), 0, key.data()));
  EXPECT_EQ(take_errors(), (Errors{{94, 110, 16}, {94, 111, 12}}));
}

}  // namespace
}  // namespace tarnwell
