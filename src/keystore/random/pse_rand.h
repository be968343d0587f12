// Choosing the process's generator and seeding it: from the card, a PSE's random state, or gathered entropy.
//
// A random state is a seed in the 36-byte protected form under a PSE's KEK. Each call holds `Lock::rand`
// throughout; a caller who acts on `PSE_rand_inited` must hold that lock across both.
//
// frame/upcalls.h declares `PSE_pseudo_rand_init_hardware` and `PSE_rand_close`.
#pragma once

#include <cstdint>

#include "frame/random/rand_lib.h"
#include "frame/upcalls.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

/// A generator is current and counts as a real one.
bool generator_runs();

/// The same as 1, or as 0 with `LastError::no_generator`.
int PSE_rand_inited();

/// `RandType::card` while the generator is the card or was seeded from it, else none.
RandType PSE_get_hwrand_type();

/// That or, when it is none, the type of the current generator.
RandType PSE_get_rand_type();

/// Unless a generator runs, makes the card the generator. `types` lists the hardware to try, up to a
/// `RandType::none`; null means the card. When the card does not answer the result is 0, with no generator
/// and the thread's error state reset.
int PSE_rand_init_hardware(const RandType* types);

/// Unless a generator runs, starts the gamma generator from `state`. Without a PSE or a state, or when the
/// state does not decrypt, the thread's error state is reset and entropy is gathered.
///
/// Given all of `pse`, `state` and `state_length`, a start replaces the state with a fresh one and sets the
/// length to 36; otherwise the length is set to 0. A failure leaves no generator.
int PSE_pseudo_rand_init(PSE* pse, uint8_t* state, int* state_length, KeyPressCallback callback,
                         void* user_data);

/// Unless a generator runs, starts the gamma generator from a token's random bytes, which it overwrites. A
/// failure leaves no generator.
bool start_gamma_generator(MutableByteView seed);

/// Writes a fresh random state.
int PSE_rand_save_state(PSE* pse, uint8_t* state);

/// Leaves a generator running, as `PSE_pseudo_rand_init` does, and a fresh state in `state`, if that is
/// given, also when one ran already.
int PSE31_rand_init(PSE* pse, uint8_t* state, KeyPressCallback callback, void* user_data);

// The other names of the older interface.
inline int PSE31_rand_inited() { return PSE_rand_inited(); }
inline RandType PSE31_rand_type() { return PSE_get_rand_type(); }
inline int PSE31_rand_init_hardware() { return PSE_pseudo_rand_init_hardware(nullptr); }
inline int PSE31_rand_save_state(PSE* pse, uint8_t* state) { return PSE_rand_save_state(pse, state); }
inline void PSE31_rand_close() { PSE_rand_close(); }

}  // namespace tarnwell
