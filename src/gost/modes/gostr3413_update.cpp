// The five modes of encryption, GOST R 34.13-2015 sections 5.1 to 5.5.
#include <algorithm>
#include <limits>

#include "frame/error/codes/gostr3413.h"
#include "frame/error/failure.h"
#include "gost/modes/gostr3413_inner.h"

namespace tarnwell {
namespace {

using State = GOSTR3413::State;

/// The bytes that the cipher is given at once: enough for its widest kernel, and little for the stack.
constexpr size_t batch_size = 1024;

/// Input, and the place for as much output.
struct Stretch {
  /// Splits off the first `most` bytes, or all if there are fewer.
  Stretch take(size_t most) {
    const Stretch front{in, out, std::min(most, size)};
    *this = {in + front.size, out + front.size, size - front.size};
    return front;
  }

  /// Splits off the whole blocks of `n` bytes, a batch at most.
  Stretch take_batch(size_t n) { return take(std::min(size, batch_size) / n * n); }

  const uint8_t* in;
  uint8_t* out;
  size_t size;
};

/// Room for a batch, of which only what was used has to be wiped.
class Scratch {
 public:
  explicit Scratch(size_t size) : size_{size} {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { wipe(bytes_, size_); }

  uint8_t* at(size_t offset) { return bytes_ + offset; }

 private:
  size_t size_;
  uint8_t bytes_[GOSTR3413::max_register_size + batch_size];
};

/// The shift register laid out in time: its m bytes, then all that a batch feeds into it. Block i reads the
/// register at offset i * n, so nothing is shifted until the batch is done.
class Tape : public Scratch {
 public:
  Tape(State& state, size_t fed) : Scratch{state.m + fed}, state_{state}, fed_{fed} {
    std::copy_n(state.reg.begin(), state.m, at(0));
  }

  uint8_t* feedback(size_t offset) { return at(state_.m + offset); }
  void update_register() { std::copy_n(at(fed_), state_.m, state_.reg.begin()); }

 private:
  State& state_;
  size_t fed_;
};

// Each of these does a batch of whole blocks.

using BatchStep = void(GOSTR3413& context, Stretch batch);

void ecb_encrypt_batch(GOSTR3413& context, Stretch batch) {
  context.method->encrypt_blocks(context.cipher.get(), batch.in, batch.out, batch.size / context.state.n);
}

void ecb_decrypt_batch(GOSTR3413& context, Stretch batch) {
  context.method->decrypt_blocks(context.cipher.get(), batch.in, batch.out, batch.size / context.state.n);
}

void cbc_encrypt_batch(GOSTR3413& context, Stretch batch) {
  const size_t n = context.state.n;
  Tape tape{context.state, batch.size};
  for (size_t i = 0; i < batch.size; i += n) {
    xor_bytes(batch.in + i, tape.at(i), tape.feedback(i), n);
    encrypt_block(context, tape.feedback(i), tape.feedback(i));
  }
  std::copy_n(tape.feedback(0), batch.size, batch.out);
  tape.update_register();
}

void cbc_decrypt_batch(GOSTR3413& context, Stretch batch) {
  Tape tape{context.state, batch.size};
  std::copy_n(batch.in, batch.size, tape.feedback(0));
  tape.update_register();
  ecb_decrypt_batch(context, batch);
  xor_bytes(batch.out, tape.at(0), batch.out, batch.size);
}

void cfb_decrypt_batch(GOSTR3413& context, Stretch batch) {
  Tape tape{context.state, batch.size};
  std::copy_n(batch.in, batch.size, tape.feedback(0));
  tape.update_register();
  ecb_encrypt_batch(context, {tape.at(0), tape.at(0), batch.size});
  xor_bytes(batch.in, tape.at(0), batch.out, batch.size);
}

/// Writes the next `size` / n values of the counter, one big-endian number of 8 or 16 bytes.
void count_blocks(State& state, uint8_t* out, size_t size) {
  const size_t n = state.n;
  const size_t low_offset = n - sizeof(uint64_t);
  uint64_t high = load_be<uint64_t>(state.ctr.data());
  uint64_t low = load_be<uint64_t>(state.ctr.data() + low_offset);
  const auto store = [&](uint8_t* block) {
    store_be(block, high);
    store_be(block + low_offset, low);  // In a block of 8 bytes it takes the place of the high word.
  };
  for (size_t i = 0; i < size; i += n) {
    store(out + i);
    if (++low == 0) ++high;
  }
  store(state.ctr.data());
}

void ctr_batch(GOSTR3413& context, Stretch batch) {
  Scratch gamma{batch.size};
  count_blocks(context.state, gamma.at(0), batch.size);
  ecb_encrypt_batch(context, {gamma.at(0), gamma.at(0), batch.size});
  xor_bytes(batch.in, gamma.at(0), batch.out, batch.size);
}

// The stream modes, a gamma block at a time.

void next_ctr_gamma(GOSTR3413& context) {
  State& state = context.state;
  count_blocks(state, state.buf.data(), state.n);
  encrypt_block(context, state.buf.data(), state.buf.data());
}

/// Makes the gamma of the register's first block, then drops the register's first `shift` bytes.
void next_register_gamma(GOSTR3413& context, size_t shift) {
  State& state = context.state;
  encrypt_block(context, state.reg.data(), state.buf.data());
  std::memmove(state.reg.data(), state.reg.data() + shift, state.m - shift);
}

/// Splits off the bytes that the current gamma block still covers.
Stretch take_segment(const State& state, Stretch& rest) { return rest.take(state.s - state.pos); }

void apply_gamma(State& state, Stretch segment) {
  xor_bytes(segment.in, &state.buf[state.pos], segment.out, segment.size);
  state.pos += segment.size;
  if (state.pos == state.s) state.pos = 0;
}

bool batch_is_next(const State& state, Stretch rest) {
  return state.pos == 0 && state.s == state.n && rest.size >= state.n;
}

void ctr_section(GOSTR3413& context, Stretch rest) {
  State& state = context.state;
  while (rest.size > 0) {
    if (batch_is_next(state, rest)) {
      ctr_batch(context, rest.take_batch(state.n));
      continue;
    }
    if (state.pos == 0) next_ctr_gamma(context);
    apply_gamma(state, take_segment(state, rest));
  }
}

/// Where the feedback of the next bytes goes.
uint8_t* cfb_feedback(State& state) { return &state.reg[state.m - state.s + state.pos]; }

// Each of these does the data of one call.

struct Progress {
  size_t taken;
  size_t written;
};
using Mode = Progress(GOSTR3413& context, Stretch data, const Failure& fail);

template <BatchStep step>
Progress block_mode(GOSTR3413& context, Stretch data, const Failure& fail) {
  State& state = context.state;
  // Held bytes put the output ahead of the input: in place it would overwrite what is yet to be read.
  const bool would_overtake = state.pos != 0 && data.in == data.out;
  const bool too_long = state.pos + data.size > size_t{std::numeric_limits<int>::max()};
  if (would_overtake || too_long) return fail(Reason::invalid_parameter).returning(Progress{});

  Stretch rest = data;
  if (state.pos != 0) {
    const size_t filling = std::min(state.n - state.pos, data.size);
    std::copy_n(data.in, filling, &state.buf[state.pos]);
    state.pos += filling;
    if (state.pos < state.n) return {data.size, 0};
    step(context, {state.buf.data(), data.out, state.n});
    rest = {data.in + filling, data.out + state.n, data.size - filling};
  }
  while (rest.size >= state.n) step(context, rest.take_batch(state.n));
  std::copy_n(rest.in, rest.size, state.buf.begin());
  state.pos = rest.size;
  return {data.size, static_cast<size_t>(rest.out - data.out)};
}

/// The counter runs on across sections, and a gamma block that is partly used outlives its key.
Progress ctr_mode(GOSTR3413& context, Stretch data, const Failure& fail) {
  if (context.acpkm_section == 0) {
    ctr_section(context, data);
    return {data.size, data.size};
  }
  uint32_t& count = context.state.section_count;
  for (Stretch rest = data; rest.size > 0;) {
    if (count >= context.acpkm_section) {
      if (!context.method->acpkm(context.cipher.get())) {
        stop_message(context);
        return fail(Reason::internal_error).returning(Progress{data.size - rest.size, 0});
      }
      count = 0;
    }
    const Stretch section = rest.take(context.acpkm_section - count);
    ctr_section(context, section);
    count += section.size;
  }
  return {data.size, data.size};
}

Progress ofb_mode(GOSTR3413& context, Stretch data, const Failure&) {
  State& state = context.state;
  for (Stretch rest = data; rest.size > 0;) {
    if (state.pos == 0) {
      next_register_gamma(context, state.n);
      std::copy_n(state.buf.begin(), state.n, &state.reg[state.m - state.n]);
    }
    apply_gamma(state, take_segment(state, rest));
  }
  return {data.size, data.size};
}

Progress cfb_encrypt_mode(GOSTR3413& context, Stretch data, const Failure&) {
  State& state = context.state;
  for (Stretch rest = data; rest.size > 0;) {
    if (state.pos == 0) next_register_gamma(context, state.s);
    const Stretch segment = take_segment(state, rest);
    uint8_t* feedback = cfb_feedback(state);
    apply_gamma(state, segment);
    std::copy_n(segment.out, segment.size, feedback);
  }
  return {data.size, data.size};
}

Progress cfb_decrypt_mode(GOSTR3413& context, Stretch data, const Failure&) {
  State& state = context.state;
  for (Stretch rest = data; rest.size > 0;) {
    if (batch_is_next(state, rest)) {
      cfb_decrypt_batch(context, rest.take_batch(state.n));
      continue;
    }
    if (state.pos == 0) next_register_gamma(context, state.s);
    const Stretch segment = take_segment(state, rest);
    std::copy_n(segment.in, segment.size, cfb_feedback(state));
    apply_gamma(state, segment);
  }
  return {data.size, data.size};
}

template <Gostr3413Function function, Mode mode>
int update(GOSTR3413* context, const uint8_t* in, int length, uint8_t* out, int* out_length) {
  const Failure fail{Lib::gostr3413, function};
  if (out_length != nullptr) *out_length = 0;
  if (context == nullptr || in == nullptr) return fail(Reason::null_parameter);
  if (length < 0) return fail(Reason::invalid_parameter);

  if (out == nullptr) out = const_cast<uint8_t*>(in);
  const Progress progress = mode(*context, {in, out, static_cast<size_t>(length)}, fail);
  if (out_length != nullptr) *out_length = static_cast<int>(progress.written);
  return static_cast<int>(progress.taken);
}

}  // namespace

#define TARNWELL_UPDATE(name, mode)                                                            \
  int name(GOSTR3413* context, const uint8_t* in, int length, uint8_t* out, int* out_length) { \
    return update<Gostr3413Function::name, mode>(context, in, length, out, out_length);        \
  }                                                                                            \
  static_assert(std::is_same_v<decltype(name), Gostr3413Update>)

TARNWELL_UPDATE(GOSTR3413_ecb_encrypt, block_mode<ecb_encrypt_batch>);
TARNWELL_UPDATE(GOSTR3413_ecb_decrypt, block_mode<ecb_decrypt_batch>);
TARNWELL_UPDATE(GOSTR3413_ctr_encrypt, ctr_mode);
TARNWELL_UPDATE(GOSTR3413_ofb_encrypt, ofb_mode);
TARNWELL_UPDATE(GOSTR3413_cbc_encrypt, block_mode<cbc_encrypt_batch>);
TARNWELL_UPDATE(GOSTR3413_cbc_decrypt, block_mode<cbc_decrypt_batch>);
TARNWELL_UPDATE(GOSTR3413_cfb_encrypt, cfb_encrypt_mode);
TARNWELL_UPDATE(GOSTR3413_cfb_decrypt, cfb_decrypt_mode);

}  // namespace tarnwell
