// Error codes of Lib::rand: the random-number framework.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// The generators CRYPTON, ACCORD and SABLE have no libraries of their own but three codes each
// here, in the order bytes, init, info: 112 to 114, 115 to 117 and 118 to 120. The function name
// is therefore what tells which generator failed.
#define TARNWELL_RAND_FUNCTIONS(X) \
  X(100, RAND_cleanup)             \
  X(101, RAND_bytes)               \
  X(102, RAND_seed)                \
  X(103, RAND_init)                \
  X(104, RAND_load_file)           \
  X(105, RAND_write_file)          \
  X(106, RAND_info)                \
  X(107, GRAND_rand_init)          \
  X(108, GRAND_rand_bytes)         \
  X(109, GRAND_prf)                \
  X(110, GRAND_gamma_rand_seed)    \
  X(111, GRAND_gamma_rand_init)    \
  X(112, CRYPTON_rand_bytes)       \
  X(113, CRYPTON_rand_init)        \
  X(114, CRYPTON_rand_info)        \
  X(115, ACCORD_rand_bytes)        \
  X(116, ACCORD_rand_init)         \
  X(117, ACCORD_rand_info)         \
  X(118, SABLE_rand_bytes)         \
  X(119, SABLE_rand_init)          \
  X(120, SABLE_rand_info)          \
  X(121, RAND_operational_check)
TARNWELL_ERROR_CODES(RandFunction, TARNWELL_RAND_FUNCTIONS);

// Reason 102 is the outcome of a check, while function 121, RAND_operational_check, is a place
// that can report; the two lists are numbered separately.
#define TARNWELL_RAND_REASONS(X)           \
  X(100, method_not_set, "method not set") \
  X(101, fifo_required, "FIFO required")   \
  X(102, operational_check_failed, "operational check failed")
TARNWELL_ERROR_CODES(RandReason, TARNWELL_RAND_REASONS);

// Without the third argument the three reasons above would have no texts registered by this
// loader.
inline void ERR_load_RAND_strings() { ERR_load_strings(Lib::rand, RandFunction_texts, RandReason_texts); }

}  // namespace tarnwell
