/*
 * Starts and stops the process-wide generator and carries its seed from one run to the next,
 * protected under a PSE's KEK. A start takes Lock::rand, does nothing more if a real generator
 * runs, and otherwise installs a Candidate, seeds it and keeps it. The stored state is opened into
 * a seed, which the generator replaces with its first output, and that is wrapped as the next
 * state. Lock::rand is taken again in nested calls, and before Lock::pse.
 */
#include "keystore/random/pse_rand.h"

#include "frame/base/lock.h"
#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "keystore/pse/wrap.h"
#include "keystore/random/congruential.h"
#include "keystore/random/gamma.h"
#include "keystore/random/sable.h"

namespace tarnwell {
namespace {

using Seed = SecretArray<gamma_seed_size>;

/// Installs a generator, and removes it again unless it is kept: one that was never started would count as
/// running for ever and give nothing. `Lock::rand` must be held throughout.
class Candidate {
 public:
  explicit Candidate(const RAND_METHOD* method) { RAND_set_rand_method(method); }
  // Callers declare the lock before the Candidate, so on an early return this runs first, while
  // the lock is still held.
  ~Candidate() {
    if (!kept_) PSE_rand_close();
  }
  // A copy made before keep() would still remove the generator that the original had kept.
  Candidate(const Candidate&) = delete;
  Candidate& operator=(const Candidate&) = delete;

  void keep(RandType hardware) {
    set_generator_hardware(hardware);
    kept_ = true;
  }

 private:
  bool kept_ = false;
};

bool draw(Seed& seed) { return RAND_bytes(seed.data(), gamma_seed_size) == gamma_seed_size; }

/// With a seed to fill, the card must also deliver that.
bool try_card(Seed* seed) {
  Candidate card{RAND_sable()};
  if (!RAND_init(nullptr, nullptr) || (seed != nullptr && !draw(*seed))) {
    ERR_remove_state();  // Most machines have no card.
    return false;
  }
  card.keep(RandType::card);
  return true;
}

bool select_hardware(const RandType* types, Seed* seed) {
  static constexpr RandType default_types[] = {RandType::card, RandType::none};
  // A caller's list must end with RandType::none. Entries other than the card are passed over:
  // {gamma, card, none} tries just the card.
  for (const RandType* type = types != nullptr ? types : default_types; *type != RandType::none; ++type) {
    if (*type == RandType::card && try_card(seed)) return true;
  }
  PSE_rand_close();
  return false;
}

/// Leaves the generator's first output in `next_seed`.
bool seed_gamma(PSE* pse, const uint8_t* state, const KeyPressPrompt& prompt, Seed& next_seed) {
  if (pse != nullptr && state != nullptr && PSE_read_opaque(pse, state, next_seed.data())) {
    return RAND_seed(next_seed.data(), gamma_seed_size);
  }
  // A state that is absent or fails its MAC is no error: its entries are dropped and a new seed is
  // gathered. If the state opens but RAND_seed fails, there is no such second attempt.
  ERR_remove_state();
  return RAND_init(next_seed.data(), &prompt);
}

}  // namespace

bool generator_runs() {
  const GlobalLock lock{Lock::rand};
  return RAND_get_rand_method() != nullptr && !RAND_is_pseudo();
}

int PSE_rand_inited() { return generator_runs() ? 1 : fail_with(LastError::no_generator); }

void PSE_rand_close() { RAND_set_rand_method(nullptr); }

RandType PSE_get_hwrand_type() { return generator_hardware(); }

RandType PSE_get_rand_type() {
  const GlobalLock lock{Lock::rand};
  // The recorded hardware outranks the installed method: after PSE_pseudo_rand_init_hardware the
  // method is RAND_gamma(), yet the answer is the card that seeded it.
  if (generator_hardware() != RandType::none) return generator_hardware();
  if (RAND_get_rand_method() == RAND_gamma()) return RandType::gamma;
  return RAND_get_rand_method() == RAND_crand() ? RandType::congruential : RandType::none;
}

int PSE_rand_init_hardware(const RandType* types) {
  const GlobalLock lock{Lock::rand};
  return generator_runs() || select_hardware(types, nullptr);
}

int PSE_pseudo_rand_init_hardware(const RandType* types) {
  const GlobalLock lock{Lock::rand};
  if (generator_runs()) return 1;
  Seed seed{};
  if (!select_hardware(types, &seed)) return 0;

  // This replaces the card's method, which select_hardware left installed. If seeding then fails,
  // no generator remains, not even the card.
  Candidate gamma{RAND_gamma()};
  if (!RAND_seed(seed.data(), gamma_seed_size)) return 0;
  gamma.keep(RandType::card);
  return 1;
}

int PSE_pseudo_rand_init(PSE* pse, uint8_t* state, int* state_length, KeyPressCallback callback,
                         void* user_data) {
  const Failure fail{Lib::pse, PseFunction::PSE_rand_init};
  // Cleared before anything can return, so 0 tells the caller that `state` holds no new seed, also
  // when a generator was already running.
  if (state_length != nullptr) *state_length = 0;
  const GlobalLock lock{Lock::rand};
  if (generator_runs()) return 1;

  Candidate gamma{RAND_gamma()};
  Seed next_seed{};
  if (!seed_gamma(pse, state, {callback, user_data}, next_seed)) return fail(Lib::pse);
  if (pse != nullptr && state != nullptr && state_length != nullptr) {
    // The generator is not yet kept here, so failing to store the next state also removes it.
    if (!PSE_write_opaque(pse, next_seed.data(), state)) return fail(Lib::pse);
    *state_length = opaque_size;
  }
  gamma.keep(RandType::none);
  return 1;
}

bool start_gamma_generator(MutableByteView seed) {
  const GlobalLock lock{Lock::rand};
  if (generator_runs()) return true;
  Candidate gamma{RAND_gamma()};
  // RAND_seed overwrites the caller's bytes with the first output, which is why the view is
  // mutable.
  if (!RAND_seed(seed.data(), static_cast<int>(seed.size()))) return false;
  gamma.keep(RandType::none);
  return true;
}

int PSE_rand_save_state(PSE* pse, uint8_t* state) {
  const Failure fail{Lib::pse, PseFunction::PSE_rand_save_state};
  Seed seed;
  // A null `pse` or `state` is refused by PSE_write_opaque, after the seed has been drawn.
  if (!draw(seed) || !PSE_write_opaque(pse, seed.data(), state)) return fail(Lib::pse);
  return 1;
}

int PSE31_rand_init(PSE* pse, uint8_t* state, KeyPressCallback callback, void* user_data) {
  const GlobalLock lock{Lock::rand};
  if (generator_runs()) return state == nullptr || PSE_rand_save_state(pse, state);
  // The length itself is not needed, but with a null pointer for it PSE_pseudo_rand_init would not
  // write `state`.
  int state_length = 0;
  return PSE_pseudo_rand_init(pse, state, &state_length, callback, user_data);
}

}  // namespace tarnwell
