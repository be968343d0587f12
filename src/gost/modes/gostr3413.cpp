/*
 * Sets up and tears down a context for one message in a block cipher mode. `GOSTR3413_init` first
 * ends the previous message, then checks the lengths against the mode's row in `mode_rules`, and
 * last keys the cipher and loads the initial value. Encrypting modes then get their own function
 * in `update`; until that moment, and again after `stop_message`, `update` is the function that
 * refuses all data. The MAC is started by `start_omac` instead.
 */
#include "gost/modes/gostr3413.h"

#include <algorithm>

#include "frame/error/codes/gostr3413.h"
#include "frame/error/failure.h"
#include "gost/modes/gostr3413_inner.h"

namespace tarnwell {
namespace {

enum class InitialValue { none, half_of_counter, whole_register };

// CTR and OFB name one function for both directions, because XOR with the same gamma both encrypts
// and decrypts.
struct ModeRules {
  Gostr3413Update* encrypt;
  Gostr3413Update* decrypt;
  InitialValue iv;
  bool whole_blocks;  ///< Such a mode has no s, and runs the cipher backwards to decrypt.
};

/// In the order of `Gostr3413Mode`.
constexpr ModeRules mode_rules[] = {
    {GOSTR3413_ecb_encrypt, GOSTR3413_ecb_decrypt, InitialValue::none, true},
    {GOSTR3413_ctr_encrypt, GOSTR3413_ctr_encrypt, InitialValue::half_of_counter, false},
    {GOSTR3413_ofb_encrypt, GOSTR3413_ofb_encrypt, InitialValue::whole_register, false},
    {GOSTR3413_cbc_encrypt, GOSTR3413_cbc_decrypt, InitialValue::whole_register, true},
    {GOSTR3413_cfb_encrypt, GOSTR3413_cfb_decrypt, InitialValue::whole_register, false},
    {GOSTR3413_update, GOSTR3413_update, InitialValue::none, false},
};

// For n = 16, OFB with s = 16 and m = 32 passes, while m = 8 is refused as shorter than a block. A
// gamma mode or the MAC with `s_bits` below 8 is refused too, since s becomes 0.
bool lengths_suit(const ModeRules& rules, const GOSTR3413::State& state) {
  const size_t least_s = rules.whole_blocks ? 0 : 1;
  const size_t least_m = rules.iv == InitialValue::whole_register ? state.n : 0;
  return least_s <= state.s && state.s <= state.n && least_m <= state.m && state.m <= state.reg.size();
}

bool start_encryption(GOSTR3413& context, const ModeRules& rules, const uint8_t* key, const uint8_t* iv,
                      int direction) {
  // Modes that only make gamma run the cipher forwards even to decrypt, so the caller's direction
  // reaches the cipher only in ECB and CBC.
  const int cipher_direction = rules.whole_blocks ? direction : GOSTR3413_METHOD::encryption;
  if (!context.method->init(context.cipher.get(), key, cipher_direction)) return false;

  GOSTR3413::State& state = context.state;
  // CTR fills just the first half of the counter, bytes 0 to 7 when n is 16. The rest counts
  // blocks and starts from the zeros that `stop_message` left.
  if (rules.iv == InitialValue::half_of_counter) std::copy_n(iv, state.n / 2, state.ctr.begin());
  if (rules.iv == InitialValue::whole_register) std::copy_n(iv, state.m, state.reg.begin());
  // Set last, so that data is taken only once the cipher has its key and the state its initial
  // value.
  context.update = direction == GOSTR3413_METHOD::encryption ? rules.encrypt : rules.decrypt;
  return true;
}

}  // namespace

// The section sizes are left alone, because callers set them before the init, which runs this
// first. The cipher object also stays allocated for the next key.
void stop_message(GOSTR3413& context) {
  context.method->cleanup(context.cipher.get());
  context.update = GOSTR3413_update;
  wipe<GOSTR3413::State>(context.state);
  context.kdf.reset();
}

GOSTR3413* GOSTR3413_new(const GOSTR3413_METHOD* method) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_new};
  if (method == nullptr) return fail(Reason::null_parameter);
  // The context keeps the pointer to `method` and calls through it at each init and stop, so the
  // method must outlive it.
  return new GOSTR3413{.method = method, .cipher = {method->create(), method->free}};
}

int GOSTR3413_init(GOSTR3413* context, const uint8_t* key, const uint8_t* iv, int encrypt, Gostr3413Mode mode,
                   int s_bits, int m_bits) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_init};
  if (context == nullptr) return fail(Reason::null_parameter);
  // Comes before the other checks, so even a call refused for a null key ends the old message. An
  // `iv` or `key` that points into the context's own state would be wiped here before it is read.
  stop_message(*context);
  if (key == nullptr) return fail(Reason::null_parameter);
  // Must precede the lookup below, which uses the mode as an index.
  if (mode < Gostr3413Mode::ecb || mode > Gostr3413Mode::mac) return fail(Reason::invalid_parameter);

  const ModeRules& rules = mode_rules[number_of(mode)];
  const bool is_mac = mode == Gostr3413Mode::mac;
  GOSTR3413::State& state = context->state;
  state.n = context->method->block_len;
  // The blocks are held in arrays of the largest size, and OMAC's constants exist for these two alone.
  if (state.n != 8 && state.n != 16) return fail(Reason::invalid_parameter);
  // Negative lengths count as 0, and bits beyond a whole byte are dropped: 68 bits give 8 bytes.
  state.s = std::max(s_bits, 0) / 8;
  state.m = std::max(m_bits, 0) / 8;
  if (!lengths_suit(rules, state)) return fail(Reason::invalid_parameter);
  // With n = 16 a section of 4096 bytes passes and one of 100 does not. A size of 0, for no
  // re-keying, passes as well.
  if (is_mac && context->acpkm_section % state.n != 0) return fail(Reason::invalid_parameter);
  if (rules.iv != InitialValue::none && iv == nullptr) return fail(Reason::null_parameter);

  const bool started =
      is_mac ? start_omac(*context, key) : start_encryption(*context, rules, key, iv, encrypt);
  if (!started) {
    // The start may have failed with the cipher partly keyed, so everything is wiped again.
    stop_message(*context);
    return fail(Reason::internal_error);
  }
  return 1;
}

int GOSTR3413_update(GOSTR3413*, const uint8_t*, int, uint8_t*, int* out_length) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_update};
  if (out_length != nullptr) *out_length = 0;
  return fail(Reason::illegal_state);
}

void GOSTR3413_cleanup(GOSTR3413* context) {
  if (context == nullptr) return;
  stop_message(*context);
  // Unlike `stop_message`, this also forgets the section sizes, so they must be set again before
  // an init that needs them.
  context->acpkm_section = 0;
  context->acpkm_key_section = 0;
}

void GOSTR3413_free(GOSTR3413* context) { delete context; }

}  // namespace tarnwell
