// Error codes of Lib::goste: GOST 28147-89 and GOST R 34.11-94. Lib::gosth borrows the function codes, and
// has no texts.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Numbers the failures of the GOST cipher, its MAC and the GOST hash in one series, with one
// reason beside it. Because Lib::gosth uses these function codes too, renumbering an entry affects
// the errors of both libraries. The last three entries, 114 to 116, pass nullptr for their text.
#define TARNWELL_GOSTE_FUNCTIONS(X)           \
  X(100, GOSTE_new)                           \
  X(101, GOSTH_new)                           \
  X(102, GOSTE_ss_check)                      \
  X(103, GOSTE_gamma_check)                   \
  X(104, GOSTE_gamma_fb_check)                \
  X(105, GOSTE_mac_check)                     \
  X(106, GOSTH_check)                         \
  X(107, GOSTE_ss_update)                     \
  X(108, GOSTE_gamma_update)                  \
  X(109, GOSTE_gamma_fbe_update)              \
  X(110, GOSTE_gamma_fbd_update)              \
  X(111, GOSTE_mac_final)                     \
  X(112, GOSTH_final)                         \
  X(113, GOSTE_mac_update)                    \
  X(114, GOSTE_gamma_init, nullptr)           \
  X(115, GOSTE_check_data_integrity, nullptr) \
  X(116, GOSTE_KEY_new, nullptr)
TARNWELL_ERROR_CODES(GosteFunction, TARNWELL_GOSTE_FUNCTIONS);

// A list of one entry keeps the same form as the long ones, so a second reason needs only another
// X and no change to the loader.
#define TARNWELL_GOSTE_REASONS(X) X(100, mac_too_short, "MAC is too short")
TARNWELL_ERROR_CODES(GosteReason, TARNWELL_GOSTE_REASONS);

inline void ERR_load_GOSTE_strings() { ERR_load_strings(Lib::goste, GosteFunction_texts, GosteReason_texts); }

}  // namespace tarnwell
