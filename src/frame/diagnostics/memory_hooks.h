// Memory-debugging calls of the interface. The library shares the process's allocator and keeps no table of
// its allocations (the sanitizers do that work), so these settings are kept and have no effect.
#pragma once

#include <cstddef>
#include <cstdio>

#include "ossl/libcrypto.h"

namespace tarnwell {

using CopyFunction = void* (*)(void* destination, const void* source, size_t size);
using SetFunction = void* (*)(void* destination, int value, size_t size);

/// Stores replacements for `memmove`, `memcpy` and `memset`, when all three are given.
void CRYPTO_set_memove_functions(CopyFunction move, CopyFunction copy, SetFunction set);

/// Store where a leak report should go.
void TARN_set_leaks_file(const char* path);
void TARN_set_leaks_fp(std::FILE* file);

/// With no table of allocations, these have nothing to release or to print.
void CRYPTO_malloc_close();
void CRYPTO_mem_stats(BIO* stream);

}  // namespace tarnwell
