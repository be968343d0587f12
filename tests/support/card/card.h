// The controls of the stand-in for the random-number card's library.
#pragma once

#include <cstdint>

namespace tarnwell {

/// The stand-in exports one of these as `sobol_stand_in`. Its output is the bytes 0, 1, 2, ... from the
/// moment it is loaded.
struct CardStandIn {
  bool present = true;
  int good_reads = 0;  ///< Reads that succeed before the failing ones.
  int failing_reads = 0;
  uint8_t next_byte = 0;
};

}  // namespace tarnwell
