/*
 * Runs the block ciphers through their method tables and checks them against published answers,
 * against themselves and against bad arguments. keyed makes a context that its own method frees,
 * and the other helpers and tests build on it. Contexts are untyped, so a context must only be
 * used with the method that created it. Bulk calls are compared with single-block calls, and
 * re-keyed contexts with freshly keyed ones.
 */
#include "gost/cipher/block_cipher.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "gost/cipher/kuznyechik.h"
#include "gost/cipher/magma.h"
#include "gost/cipher/methods.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace tarnwell {
namespace {

using Cipher = std::unique_ptr<void, void (*)(void*)>;

// Direction 1 prepares for encryption; the tests pass 0 or 2 for decryption. The result owns the
// context and releases it through the method's free.
Cipher keyed(const GOSTR3413_METHOD* method, const Bytes& key, int direction) {
  Cipher cipher{method->create(), method->free};
  EXPECT_EQ(method->init(cipher.get(), key.data(), direction), 1);
  return cipher;
}

void expect_known_blocks(const std::vector<KnownAnswer>& answers) {
  for (const KnownAnswer& answer : answers) {
    SCOPED_TRACE(answer.where);
    const GOSTR3413_METHOD* method = method_named(answer.text("cipher"));
    Bytes block(method->block_len);
    // The temporary context and key live until the end of the full statement, so they outlast the
    // call.
    method->encrypt_block(keyed(method, answer.bytes("key"), 1).get(), answer.bytes("plaintext").data(),
                          block.data());
    EXPECT_EQ(to_hex(block), answer.text("ciphertext"));
    // Input and output are the same block here, so decryption in place is covered too.
    method->decrypt_block(keyed(method, answer.bytes("key"), 0).get(), block.data(), block.data());
    EXPECT_EQ(to_hex(block), answer.text("plaintext"));
  }
}

// Keep this test first in the file: GoogleTest runs the tests of a suite in order unless told to
// shuffle, and any earlier test would already have used the ciphers.
TEST(BlockCipher, GivesThePublishedBlocksToEightThreadsOnFirstUse) {
  const auto answers = known_answers("block-ciphers.txt", "block");
  constexpr int thread_count = 8;
  std::latch start{thread_count};
  // Declared after the latch and the answers that the threads use, so the threads are joined
  // before those are destroyed, even when an assertion throws.
  std::vector<std::jthread> threads;
  for (int i = 0; i < thread_count; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      expect_known_blocks(answers);
    });
  }
}

TEST(BlockCipher, KuznyechikHasThePublishedRoundKeys) {
  const KnownAnswer answer = known_answers("block-ciphers.txt", "kuznyechik-key-schedule").front();
  const Owned<KUZ> context{KUZ_new()};
  ASSERT_EQ(KUZ_init(context.get(), answer.bytes("key").data(), 1), 1);
  for (size_t i = 0; i < context->work_keys.size(); ++i) {
    // The answer file numbers the round keys from 1, the array from 0.
    EXPECT_EQ(to_hex(context->work_keys[i]), answer.text("k" + std::to_string(i + 1)));
  }
}

TEST(BlockCipher, ManyBlocksAtOnceEqualOneByOne) {
  TestRandom random;
  for (const GOSTR3413_METHOD* method : all_methods()) {
    const Bytes key = random.bytes(32);
    const Cipher encryptor = keyed(method, key, 1);
    const Cipher decryptor = keyed(method, key, 2);
    // The counts lie at and around 4, 32 and 128 blocks, plus none at all, so that any handling in
    // groups also meets leftovers.
    for (const size_t count : {0, 1, 3, 4, 7, 31, 32, 33, 64, 127, 128, 129, 300}) {
      const Bytes clear = random.bytes(count * method->block_len);
      Bytes expected(clear.size());
      for (size_t i = 0; i < clear.size(); i += method->block_len) {
        method->encrypt_block(encryptor.get(), &clear[i], &expected[i]);
      }
      Bytes text(clear.size());
      method->encrypt_blocks(encryptor.get(), clear.data(), text.data(), count);
      EXPECT_EQ(text, expected) << count;
      method->decrypt_blocks(decryptor.get(), text.data(), text.data(), count);
      EXPECT_EQ(text, clear) << count;
    }
  }
}

TEST(BlockCipher, AcpkmLeadsToThePublishedKeysAndKeepsTheDirection) {
  for (const KnownAnswer& answer : known_answers("block-ciphers.txt", "acpkm")) {
    SCOPED_TRACE(answer.where);
    EXPECT_EQ(to_hex(acpkm_constant), answer.text("d"));
    const GOSTR3413_METHOD* method = method_named(answer.text("cipher"));
    for (const int direction : {0, 1}) {
      // Runs a fixed block through a context in the current direction. Two contexts count as equal
      // when they give the same output, so the keys inside need not be read.
      const auto output_of = [&](const Cipher& cipher) {
        Bytes block(method->block_len, 0x5A);
        (direction == 1 ? method->encrypt_block : method->decrypt_block)(cipher.get(), block.data(),
                                                                         block.data());
        return to_hex(block);
      };
      const Cipher cipher = keyed(method, answer.bytes("key"), direction);
      for (const char* next : {"key2", "key3"}) {
        // Applied to the same context each time, so key3 must follow from key2. A context that
        // lost its direction would give a different block.
        ASSERT_EQ(method->acpkm(cipher.get()), 1);
        EXPECT_EQ(output_of(cipher), output_of(keyed(method, answer.bytes(next), direction)));
      }
    }
  }
}

TEST(BlockCipher, CleanupWipesTheWholeContext) {
  for (const auto& [method, size] :
       {std::pair{GOSTR3413_kuznyechik(), sizeof(KUZ)}, {GOSTR3413_magma(), sizeof(MAGMA)}}) {
    const Cipher cipher = keyed(method, Bytes(32, 0x5A), 1);
    method->cleanup(cipher.get());
    // The wiped memory is read while the context still exists; it is freed only at the end of the
    // loop body, which must work on a context that is all zeros.
    EXPECT_EQ(to_hex(bytes_at(cipher.get(), size)), to_hex(Bytes(size)));
  }
}

TEST(BlockCipher, RefusesNullArguments) {
  const Bytes key(32);
  for (const auto& [method, lib] : {std::pair{GOSTR3413_kuznyechik(), 90}, {GOSTR3413_magma(), 92}}) {
    EXPECT_EQ(method->init(nullptr, key.data(), 1), 0);
    EXPECT_EQ(method->init(keyed(method, key, 1).get(), nullptr, 1), 0);
    EXPECT_EQ(method->acpkm(nullptr), 0);
    method->cleanup(nullptr);
    method->free(nullptr);
    // Three errors for five calls: cleanup and free accept null without queuing anything.
    EXPECT_EQ(take_errors(), (Errors{{lib, 101, 35}, {lib, 101, 35}, {lib, 102, 35}}));
  }
}

}  // namespace
}  // namespace tarnwell
