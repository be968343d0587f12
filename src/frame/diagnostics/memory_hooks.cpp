/*
 * Stores the caller's memory functions and leak-report targets in one record, with each setter
 * holding the debug_malloc lock.
 */
#include "frame/diagnostics/memory_hooks.h"

#include "frame/base/lock.h"

namespace tarnwell {
namespace {

// Guarded by Lock::debug_malloc.
struct {
  CopyFunction move;
  CopyFunction copy;
  SetFunction set;
  const char* leaks_path;
  std::FILE* leaks_file;
} hooks;

}  // namespace

void CRYPTO_set_memove_functions(CopyFunction move, CopyFunction copy, SetFunction set) {
  // One missing function leaves the earlier three in place, so old and new ones never mix.
  if (move == nullptr || copy == nullptr || set == nullptr) return;
  const GlobalLock lock{Lock::debug_malloc};
  hooks.move = move;
  hooks.copy = copy;
  hooks.set = set;
}

void TARN_set_leaks_file(const char* path) {
  const GlobalLock lock{Lock::debug_malloc};
  // Keeps the pointer and not a copy of the text.
  hooks.leaks_path = path;
}

void TARN_set_leaks_fp(std::FILE* file) {
  const GlobalLock lock{Lock::debug_malloc};
  hooks.leaks_file = file;
}

void CRYPTO_malloc_close() {}

void CRYPTO_mem_stats(BIO* /*stream*/) {}

}  // namespace tarnwell
