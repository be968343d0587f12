// How a native method tells what went wrong.
#pragma once

#include <cstdio>
#include <new>

#include "frame/error/report.h"
#include "frame/error/state.h"

namespace tarnwell {

/// Writes the thread's error queue to standard error, and empties it.
inline void print_error_queue() noexcept {
  try {
    ERR_print_errors_fp(stderr);
  } catch (const std::bad_alloc&) {
    ERR_clear_error();
  }
  std::fflush(stderr);
}

}  // namespace tarnwell
