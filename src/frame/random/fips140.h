// The statistical tests of FIPS 140-1 and 140-2 (section 4.9.1 of the latter, as first issued): monobit,
// poker, runs and long run, on 20,000 bits. Each byte is read from its least significant bit up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnwell {

inline constexpr size_t fips140_block_size = 2500;
using Fips140Block = std::array<uint8_t, fips140_block_size>;

/// 1 when the block passes all four. With `verbose` the figures go to standard output.
int FIPS140_2_rand_test(const Fips140Block& block, int verbose);

/// The same with the wider bounds of FIPS 140-1.
int FIPS140_1_rand_test(const Fips140Block& block, int verbose);

}  // namespace tarnwell
