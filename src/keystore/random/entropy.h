// Gathering a seed from the moments at which events, such as key presses, happen.
//
// `Lock::rand` is held throughout a gathering: every other request for random bytes waits until it ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "frame/random/rand_lib.h"
#include "gost/hash/gosth.h"

namespace tarnwell {

/// One gathering. A routine only hands it on to its update function.
struct EntropyRecord {
  /// The estimate looks at four overlapping bytes of each sample, and so at this many low bits.
  static constexpr int sampled_bits = 11;

  std::array<uint8_t, gosth_size> accumulator{};
  std::array<uint32_t, sampled_bits> ones{};  ///< For each bit, the samples in which it was set.
  uint32_t samples = 0;
  uint32_t previous_sample = 0;
  bool enough = false;
};

/// Reports an event: samples the time-stamp counter and stirs it, with the `extra` bytes if any, into the
/// accumulator. Gives 1 when the samples so far are estimated to hold over 258 bits, else 0.
int RAND_entropy_update_ex(EntropyRecord* record, const void* extra, int extra_length);
int RAND_entropy_update(EntropyRecord* record);

/// 1 once an update has given 1.
int RAND_entropy_enough(const EntropyRecord* record);

using EntropyUpdate = int (*)(EntropyRecord* record);

/// Calls `update` at unpredictable moments, about `count_hint` times, until that gives 1. Then it gives 1
/// itself; 0 gives up. The callback may be null.
using GatheringRoutine = int (*)(EntropyRecord* record, int count_hint, KeyPressCallback callback,
                                 void* user_data, EntropyUpdate update);

/// The process-wide routine; null restores the built-in one. A program that has neither the card nor a user
/// at the keyboard must install its own.
void RAND_set_entropy_gathering_cb(GatheringRoutine routine);
GatheringRoutine RAND_get_entropy_gathering_cb();

/// Runs the process-wide routine.
int RAND_entropy_gathering(EntropyRecord* record, int count_hint, KeyPressCallback callback, void* user_data,
                           EntropyUpdate update);

/// The built-in routine: asks, through the callback, for one random letter or digit after another. It fails
/// without a callback, and with `LastError::gathering_cancelled` when the user cancels.
int entropy_gathering_default(EntropyRecord* record, int count_hint, KeyPressCallback callback,
                              void* user_data, EntropyUpdate update);

using Pause = void (*)(std::chrono::milliseconds duration);

/// Lets a test skip the pauses before the prompts; null brings them back.
void set_prompt_pause(Pause pause);

}  // namespace tarnwell
