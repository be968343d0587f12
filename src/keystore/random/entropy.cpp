#include "keystore/random/entropy.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <random>
#include <string_view>
#include <thread>

#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"
#include "keystore/random/time_stamp.h"

namespace tarnwell {
namespace {

constexpr int bits_to_exceed = 258;

constexpr std::string_view offered = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int announced_prompts = 16;
constexpr std::chrono::milliseconds pause_limit{500};

constinit std::atomic<GatheringRoutine> installed_routine{entropy_gathering_default};
constinit std::atomic<Pause> replacement_pause{nullptr};

/// The entropy of one byte of the samples, as though each of its bits were as biased as the worst. The bias
/// is taken at the pessimistic end of a confidence interval.
int estimated_bits(std::span<const uint32_t> ones, double samples) {
  constexpr double normal_quantile = 1.96;
  const auto [fewest, most] = std::ranges::minmax(ones);
  const double margin = normal_quantile / (4 * std::sqrt(2 * samples));
  const double p = std::min(1 - most / samples, fewest / samples) - margin;
  if (p <= 0) return 0;
  return static_cast<int>(CHAR_BIT * samples * (-p * std::log2(p) - (1 - p) * std::log2(1 - p)));
}

/// The lowest bits of some counters never move, so the best of the overlapping bytes decides.
bool estimate_passes(const EntropyRecord& record) {
  for (int shift = 0; shift + CHAR_BIT <= EntropyRecord::sampled_bits; ++shift) {
    const auto ones = std::span{record.ones}.subspan(shift, CHAR_BIT);
    if (estimated_bits(ones, record.samples) > bits_to_exceed) return true;
  }
  return false;
}

void pause_for(std::chrono::milliseconds duration) {
  const Pause pause = replacement_pause.load();
  if (pause != nullptr) return pause(duration);
  std::this_thread::sleep_for(duration);
}

/// Chooses a character and keeps the user waiting a little, so that no rhythm sets in. Neither is a secret.
std::optional<char> next_prompt(char previous) {
  SecretArray<gosth_size> stamp;
  if (!gettimestamp(stamp.data(), 0, nullptr, 0)) return std::nullopt;
  std::minstd_rand dice{load_le<uint32_t>(stamp.data())};

  char character = previous;
  while (character == previous) character = offered[dice() % offered.size()];
  pause_for(std::chrono::milliseconds{dice()} % pause_limit);
  return character;
}

}  // namespace

int RAND_entropy_update_ex(EntropyRecord* record, const void* extra, int extra_length) {
  const Failure fail{Lib::pse, RandFunction::GRAND_gamma_rand_init};
  const auto sample = static_cast<uint32_t>(rdtsc());
  SecretArray<gosth_size> stamp;
  if (record == nullptr ||
      !gettimestamp(stamp.data(), sample - record->previous_sample, extra, extra_length)) {
    return fail(Reason::internal_error);
  }

  xor_bytes(record->accumulator.data(), stamp.data(), record->accumulator.data(), stamp.size());
  record->previous_sample = sample;
  ++record->samples;
  for (int bit = 0; bit < EntropyRecord::sampled_bits; ++bit) record->ones[bit] += sample >> bit & 1;

  if (!estimate_passes(*record)) return 0;
  record->enough = true;
  return 1;
}

int RAND_entropy_update(EntropyRecord* record) { return RAND_entropy_update_ex(record, nullptr, 0); }

int RAND_entropy_enough(const EntropyRecord* record) { return record != nullptr && record->enough; }

void RAND_set_entropy_gathering_cb(GatheringRoutine routine) {
  installed_routine.store(routine != nullptr ? routine : entropy_gathering_default);
}

GatheringRoutine RAND_get_entropy_gathering_cb() { return installed_routine.load(); }

int RAND_entropy_gathering(EntropyRecord* record, int count_hint, KeyPressCallback callback, void* user_data,
                           EntropyUpdate update) {
  return RAND_get_entropy_gathering_cb()(record, count_hint, callback, user_data, update);
}

int entropy_gathering_default(EntropyRecord* record, int /*count_hint*/, KeyPressCallback callback,
                              void* user_data, EntropyUpdate /*update*/) {
  const Failure fail{Lib::pse, RandFunction::GRAND_rand_init};
  if (record == nullptr || callback == nullptr) return fail(Lib::rand);

  int number = 1;
  for (auto character = next_prompt('\0'); character; character = next_prompt(*character)) {
    const int pressed = callback(*character, number, announced_prompts, user_data);
    if (pressed <= 0) return fail_with(LastError::gathering_cancelled);

    const bool accepted = pressed == *character;
    if (accepted && RAND_entropy_update(record)) return 1;
    // Number 1 is never repeated, so a callback may take it for the start of a gathering.
    if (accepted || number == 1) ++number;
  }
  return fail(Lib::rand);
}

void set_prompt_pause(Pause pause) { replacement_pause.store(pause); }

}  // namespace tarnwell
