/*
 * Turns clock readings into 32-byte digests and stretches them to a requested length.
 * `gettimestamp` hashes a record of the clocks together with optional extra bytes, and `PRF`
 * hashes its data with a new stamp for each piece of output. The call count and the replaceable
 * cycle counter are atomics shared by all threads.
 */
#include "keystore/random/time_stamp.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

constinit std::atomic<CycleCounter> replacement{nullptr};
constinit std::atomic<uint32_t> calls{0};

/// Hashed as it lies in memory, which is the same on both architectures.
struct TimeRecord {
  uint32_t calendar_time = 0;
  uint32_t seconds = 0;
  uint16_t milliseconds = 0;
  std::array<uint16_t, 3> unused{};
  uint32_t processor_time = 0;
  uint32_t delta = 0;
  uint32_t call = 0;
};
// 4 + 4 + 2 + 6 + 4 + 4 + 4 = 28, so there is no padding, whose undefined bytes would otherwise
// enter the hash.
static_assert(sizeof(TimeRecord) == 28);

// The atomic increment gives threads that read the same clock values different records, until the
// count wraps after 2^32 calls.
TimeRecord read_clocks(uint32_t delta) {
  constexpr int nanoseconds_per_millisecond = 1'000'000;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return {
      .calendar_time = static_cast<uint32_t>(std::time(nullptr)),
      .seconds = static_cast<uint32_t>(now.tv_sec),
      .milliseconds = static_cast<uint16_t>(now.tv_nsec / nanoseconds_per_millisecond),
      .processor_time = static_cast<uint32_t>(std::clock()),
      .delta = delta,
      .call = ++calls,
  };
}

ByteView bytes_or_none_at(const void* data, int length) {
  return data != nullptr && length > 0 ? bytes_at(data, length) : ByteView{};
}

bool hash_both(ByteView first, ByteView second, uint8_t* digest) {
  GOSTH hash;
  if (!GOSTH_hash_init(&hash, nullptr, SboxId::hash_default)) return false;
  for (const ByteView part : {first, second}) {
    if (!part.empty() && !GOSTH_update(&hash, part.data(), std::ssize(part))) return false;
  }
  return GOSTH_final(&hash, digest) != 0;
}

}  // namespace

uint64_t rdtsc() {
  const CycleCounter counter = replacement.load();
  return counter != nullptr ? counter() : __builtin_ia32_rdtsc();
}

void set_cycle_counter(CycleCounter counter) { replacement.store(counter); }

uint8_t* gettimestamp(uint8_t* out, uint32_t delta, const void* extra, int extra_length) {
  // The next call on this thread with a null `out` overwrites the earlier result, so copy what has
  // to last.
  constinit thread_local std::array<uint8_t, gosth_size> own_buffer{};
  if (out == nullptr) out = own_buffer.data();

  const Secret<TimeRecord> record = read_clocks(delta);
  return hash_both(bytes_at(&record, sizeof record), bytes_or_none_at(extra, extra_length), out) ? out
                                                                                                 : nullptr;
}

int PRF(const void* data, int length, uint8_t* out, int out_length) {
  const Failure fail{Lib::pse, RandFunction::GRAND_prf};
  if (out == nullptr) return fail(Lib::rand);

  SecretArray<gosth_size> stamp;
  SecretArray<gosth_size> piece;
  // For 40 bytes the first pass copies 32 and the second the first 8 of a new piece. A length of 0
  // or less writes nothing and succeeds; a failure midway leaves the earlier pieces in the
  // caller's buffer.
  for (int left = out_length; left > 0; left -= gosth_size) {
    if (!gettimestamp(stamp.data(), static_cast<uint32_t>(rdtsc()), nullptr, 0) ||
        !hash_both(bytes_or_none_at(data, length), stamp, piece.data())) {
      return fail(Lib::rand);
    }
    out = std::copy_n(piece.begin(), std::min(left, gosth_size), out);
  }
  return 1;
}

}  // namespace tarnwell
