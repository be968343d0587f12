// The modes of GOST 28147-89 and Magma that run many blocks at once have a target for each kernel.
#pragma once

#include "bench.h"
#include "gost/cipher/goste_blocks.h"

namespace tarnwell::bench {

inline constexpr double avx2_target = 5;
inline constexpr double portable_target = 2;

/// On the kernel that this processor chooses.
inline Row on_best_kernel(const std::string& work, const Setup& ours, const Peer& peer) {
  return {work, call_size, ours, {peer}, gost28147::has_avx2() ? avx2_target : portable_target};
}

inline Row on_portable_kernel(const std::string& work, const Setup& ours, const Peer& peer) {
  const auto without_avx2 = [ours]() -> Operation {
    return [operation = ours()] {
      gost28147::set_portable_kernel_only(true);
      operation();
      gost28147::set_portable_kernel_only(false);
    };
  };
  return {work + " without AVX2", call_size, without_avx2, {peer}, portable_target};
}

}  // namespace tarnwell::bench
