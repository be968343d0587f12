#include "gost/mask/generator.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>

namespace tarnwell {
namespace {

/// xoshiro256++ (Blackman and Vigna, 2019). Its state is all zero only until it is seeded.
class Generator {
 public:
  uint64_t next() {
    auto& [a, b, c, d] = state_;
    if ((a | b | c | d) == 0) seed();
    const uint64_t result = std::rotl(a + d, 23) + a;
    const uint64_t shifted = b << 17;
    c ^= a;
    d ^= b;
    b ^= c;
    a ^= d;
    c ^= shifted;
    d = std::rotl(d, 45);
    return result;
  }

 private:
  // A kernel that has nothing to give yet must not stop the work: the time is enough to vary a mask.
  void seed() {
    if (::getrandom(state_.data(), sizeof state_, GRND_NONBLOCK) == sizeof state_) return;
    constexpr uint64_t golden_ratio = 0x9E3779B97F4A7C15;
    uint64_t value = std::chrono::steady_clock::now().time_since_epoch().count() | 1;
    for (uint64_t& word : state_) word = value *= golden_ratio;
  }

  std::array<uint64_t, 4> state_{};
};

constinit thread_local Generator thread_generator;

}  // namespace

void draw_mask(MutableByteView mask) noexcept {
  Generator& generator = thread_generator;
  for (; mask.size() >= sizeof(uint64_t); mask = mask.subspan(sizeof(uint64_t))) {
    store_le(mask.data(), generator.next());
  }
  for (uint8_t& byte : mask) byte = static_cast<uint8_t>(generator.next());
}

}  // namespace tarnwell
