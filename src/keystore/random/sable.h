// The hardware random-number card as a generator.
#pragma once

#include <cstdint>

#include "frame/random/rand_lib.h"

namespace tarnwell {

/// What Tarnwell expects of the card's own library, which it loads by name through the dynamic loader's
/// search path. Both entry points have C linkage and return 0 for success.
namespace card {

inline constexpr const char* library_name = "libsobol.so";

/// Succeeds when a card is present.
using Present = int();
inline constexpr const char* present_name = "sobol_present";

/// Fills `buffer` with `length` random bytes; `length` is always `block_size`.
using Read = int(uint8_t* buffer, int length);
inline constexpr const char* read_name = "sobol_read_random";
inline constexpr int block_size = 32;

}  // namespace card

/// `RAND_init` loads the card's library and asks for the card; `RAND_cleanup` unloads it.
const RAND_METHOD* RAND_sable();

/// Unloads the card's library, when it is loaded.
void SABLE_close();

}  // namespace tarnwell
