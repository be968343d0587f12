/*
 * Judges one block of random bytes by four statistical tests: the number of one bits, the spread
 * of 4-bit values, the number of runs by length, and the absence of overlong runs. Two sets of
 * bounds share the same code, and each public function merely picks one. The runs are counted once
 * and feed both the third and the fourth test. No state outlives a call; a verbose call also
 * prints each test's figures to standard output.
 */
#include "frame/random/fips140.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace tarnwell {
namespace {

// Both ends are inclusive.
struct Interval {
  long low;
  long high;

  bool holds(long value) const { return low <= value && value <= high; }
};

/// Runs of this length or more share the last interval.
constexpr int open_run_length = 6;

// `runs[0]` bounds the runs of length 1, separately for zeros and for ones. `long_run` is the
// shortest length that fails the block; it must not exceed that of `fips140_1_bounds`, which sizes
// `RunCounts`.
struct Bounds {
  Interval ones;
  Interval poker;  ///< In hundredths.
  std::array<Interval, open_run_length> runs;
  int long_run;
};

constexpr Bounds fips140_1_bounds{
    .ones = {9655, 10345},
    .poker = {104, 5739},
    .runs = {{{2268, 2732}, {1080, 1420}, {503, 747}, {224, 401}, {91, 222}, {91, 222}}},
    .long_run = 34,
};

constexpr Bounds fips140_2_bounds{
    .ones = {9726, 10274},
    .poker = {217, 4616},
    .runs = {{{2316, 2684}, {1115, 1385}, {528, 722}, {241, 383}, {104, 208}, {104, 208}}},
    .long_run = 26,
};

/// The number of runs, by bit value and length.
using RunCounts = std::array<std::array<long, fips140_1_bounds.long_run + 1>, 2>;

bool monobit_passes(const Fips140Block& block, const Bounds& bounds, bool verbose) {
  long ones = 0;
  for (const uint8_t byte : block) ones += std::popcount(byte);

  const bool passed = bounds.ones.holds(ones);
  if (verbose) {
    std::printf(passed ? "test 1, X=%ld\n" : "test 1 failed, X=%ld\n", ones);
    std::puts("test 1 done");
  }
  return passed;
}

bool poker_passes(const Fips140Block& block, const Bounds& bounds, bool verbose) {
  std::array<long, 16> counts{};
  for (const uint8_t byte : block) {
    ++counts[byte & 0xF];
    ++counts[byte >> 4];
  }
  long squares = 0;
  // The formula assumes 5000 four-bit values, two per byte. If all were equal, squares would be
  // 25,000,000 and x 7,500,000, that is X=75000.00.
  for (const long count : counts) squares += count * count;
  // X = 16 / 5000 * squares - 5000, in hundredths.
  const long x = 8 * squares / 25 - 500'000;

  const bool passed = bounds.poker.holds(x);
  if (verbose) {
    std::printf(passed ? "test 2, X=%ld.%02ld\n" : "test 2 failed, X=%ld.%02ld\n", x / 100, x % 100);
    std::puts("test 2 done");
  }
  return passed;
}

RunCounts count_runs(const Fips140Block& block, int long_run) {
  RunCounts counts{};
  // Starting with the first bit's own value keeps a run of length 0 from being counted.
  int value = block[0] & 1;
  int length = 0;
  for (size_t index = 0; index < 8 * block.size(); ++index) {
    const int bit = (block[index / 8] >> (index % 8)) & 1;
    if (bit != value) {
      ++counts[value][length];
      // A run of 9 counts under 9 and again under 6, whereas a run of exactly 6 counts once.
      if (length > open_run_length) ++counts[value][open_run_length];
      value = bit;
      length = 0;
    }
    // The cap gathers all longer runs under `long_run` and keeps the index inside the array.
    length = std::min(length + 1, long_run);
  }
  // The run that the block's end cuts short counts under its own length alone.
  ++counts[value][length];
  return counts;
}

bool runs_pass(const RunCounts& counts, const Bounds& bounds, bool verbose) {
  bool all_passed = true;
  for (const int bit : {0, 1}) {
    for (int length = 1; length <= open_run_length; ++length) {
      const long count = counts[bit][length];
      const bool passed = bounds.runs[length - 1].holds(count);
      all_passed &= passed;
      if (!verbose) continue;
      std::printf(passed ? "test 3, bit=%d run=%d num=%ld\n" : "test 3 failed, bit=%d run=%d num=%ld\n", bit,
                  length, count);
    }
  }
  if (verbose) std::puts("test 3 done");
  return all_passed;
}

bool long_run_passes(const RunCounts& counts, const Bounds& bounds, bool verbose) {
  bool passed = true;
  for (const int bit : {0, 1}) {
    // Correct only for counts made with the same `long_run`.
    const long count = counts[bit][bounds.long_run];
    if (count == 0) continue;
    passed = false;
    if (verbose) std::printf("test 4 failed, bit=%d run=%d num=%ld\n", bit, bounds.long_run, count);
  }
  if (verbose) std::puts("test 4 done");
  return passed;
}

int run_tests(const Fips140Block& block, const Bounds& bounds, bool verbose) {
  const RunCounts runs = count_runs(block, bounds.long_run);
  bool passed = monobit_passes(block, bounds, verbose);
  // `&=` does not short-circuit, so the later tests still run and print after a failure.
  passed &= poker_passes(block, bounds, verbose);
  passed &= runs_pass(runs, bounds, verbose);
  passed &= long_run_passes(runs, bounds, verbose);
  return passed;
}

}  // namespace

// Gives 1 when all four tests pass, otherwise 0.
int FIPS140_2_rand_test(const Fips140Block& block, int verbose) {
  return run_tests(block, fips140_2_bounds, verbose != 0);
}

int FIPS140_1_rand_test(const Fips140Block& block, int verbose) {
  return run_tests(block, fips140_1_bounds, verbose != 0);
}

}  // namespace tarnwell
