// The sanitizers lay frames out in a way of their own, so this is a test of the plain builds.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>

#include "gost/cipher/kuznyechik.h"
#include "gost/cipher/magma.h"
#include "gost/hash/gosth.h"
#include "support/gost28147.h"

namespace tarnwell {
namespace {

using Work = std::function<void()>;

/// Keeps the frames of the work clear of those that end the thread.
void* run_deep_down(void* work) {
  std::array<uint8_t, 16384> distance;
  wipe(distance);
  (*static_cast<Work*>(work))();
  wipe(distance);
  return nullptr;
}

/// Runs `work` on a fresh stack, and returns that.
Bytes stack_after(Work work) {
  Bytes stack(256 * 1024);
  pthread_attr_t attributes;
  pthread_t thread;
  EXPECT_FALSE(
      ::pthread_attr_init(&attributes) || ::pthread_attr_setstack(&attributes, stack.data(), stack.size()) ||
      ::pthread_create(&thread, &attributes, run_deep_down, &work) || ::pthread_join(thread, nullptr));
  ::pthread_attr_destroy(&attributes);
  return stack;
}

/// How many of the eight words of a key are in `stack`.
int words_of(const void* key, const Bytes& stack) {
  int found = 0;
  for (size_t i = 0; i < 32; i += 4) {
    found += text_of(stack).find(text_of(bytes_at(key, 32).subspan(i, 4))) != std::string_view::npos;
  }
  return found;
}

TEST(Stack, KeepsNoWordOfAKey) {
  const Bytes key = TestRandom{}.bytes(32);
  Bytes data(1024);

  GOSTE cipher = keyed_context(GosteMode::cryptopro_cfb, 0, key, {}, SelTabA);
  Bytes stack = stack_after([&] { GOSTE_update(&cipher, data.data(), nullptr, 1024); });
  EXPECT_EQ(words_of(key.data(), stack), 0);
  EXPECT_EQ(words_of(ClearKey{cipher}.data(), stack), 0) << "meshed";

  MAGMA magma;
  stack = stack_after([&] { MAGMA_init(&magma, key.data(), 1) && MAGMA_acpkm(&magma); });
  EXPECT_EQ(words_of(magma.key.data(), stack), 0) << "Magma";

  KUZ kuznyechik;
  stack = stack_after([&] { KUZ_init(&kuznyechik, key.data(), 1) && KUZ_acpkm(&kuznyechik); });
  EXPECT_EQ(words_of(kuznyechik.key.data(), stack), 0) << "Kuznyechik";

  stack = stack_after([&] { GOSTH_digest(key.data(), 32, nullptr, nullptr, data.data()); });
  EXPECT_EQ(words_of(key.data(), stack), 0) << "hashed";
}

}  // namespace
}  // namespace tarnwell

#endif
