// Entropy gathering without a user, and without waiting.
#pragma once

#include <atomic>

#include "keystore/random/entropy.h"
#include "keystore/random/time_stamp.h"

namespace tarnwell {

/// While it lives the built-in routine does not pause, and the counter that it samples jumps about whatever
/// the processor. A callback such as `press_requested_key` then ends a gathering in milliseconds.
class QuickGathering {
 public:
  QuickGathering() {
    set_prompt_pause([](std::chrono::milliseconds) {});
    set_cycle_counter(scattered_count);
  }
  ~QuickGathering() {
    set_prompt_pause(nullptr);
    set_cycle_counter(nullptr);
  }
  QuickGathering(const QuickGathering&) = delete;
  QuickGathering& operator=(const QuickGathering&) = delete;

 private:
  static uint64_t scattered_count() {
    static std::atomic<uint64_t> count;
    return ++count * 0x9E3779B97F4A7C15 >> 32;
  }
};

inline int press_requested_key(int character, int /*number*/, int /*total*/, void* /*user_data*/) {
  return character;
}

/// While it lives a gathering needs no callback, as in a program that has installed its own routine.
class UnattendedGathering {
 public:
  UnattendedGathering() {
    runs_ = 0;
    RAND_set_entropy_gathering_cb(gather);
  }
  ~UnattendedGathering() { RAND_set_entropy_gathering_cb(nullptr); }
  UnattendedGathering(const UnattendedGathering&) = delete;
  UnattendedGathering& operator=(const UnattendedGathering&) = delete;

  /// The gatherings so far.
  int runs() const { return runs_; }

 private:
  static int gather(EntropyRecord* record, int, KeyPressCallback, void*, EntropyUpdate update) {
    ++runs_;
    for (int event = 0; event < 1000; ++event) {
      if (update(record)) return 1;
    }
    return 0;
  }

  static inline std::atomic<int> runs_;
  QuickGathering quick_;
};

}  // namespace tarnwell
