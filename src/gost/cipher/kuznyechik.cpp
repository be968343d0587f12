/*
 * Encrypts and decrypts 16-byte blocks by table lookups that merge the byte substitution with the
 * linear map, so a round is sixteen lookups and a key XOR. The slow field arithmetic at the top
 * only builds two such tables and the round constants, each on first use and then shared by all
 * contexts. KUZ_init must run before any block call: it expands the key into ten round keys and,
 * for decryption, rewrites nine of them to suit the decryption table. Batches go four blocks at a
 * time in vector registers, and the remainder one by one.
 */
#include "gost/cipher/kuznyechik.h"

#include <algorithm>
#include <cstring>

#include "frame/base/secret.h"
#include "frame/error/codes/kuz.h"
#include "frame/error/failure.h"
#include "gost/cipher/pi.h"
#include "gost/mask/stack.h"

namespace tarnwell {
namespace {

using Block = KUZ::Block;
using Substitution = std::array<uint8_t, 256>;
constexpr size_t block_size = KUZ::block_size;

// The transformations as RFC 7801 section 4 defines them. They are slow, and serve to build the tables.

constexpr Substitution Pi_inv = [] {
  Substitution inverse{};
  for (size_t i = 0; i < inverse.size(); ++i) inverse[Pi[i]] = static_cast<uint8_t>(i);
  return inverse;
}();

/// In GF(2^8), modulo x^8 + x^7 + x^6 + x + 1.
uint8_t multiply(unsigned a, unsigned b) {
  // The constant keeps bit 8 set, so the XOR below clears the overflow and a stays within a byte.
  // For 0x80 times 2, a becomes 0x100, then 0xC3, and that is the product.
  constexpr unsigned polynomial = 0x1C3;
  unsigned product = 0;
  for (; b != 0; b >>= 1) {
    if ((b & 1) != 0) product ^= a;
    a <<= 1;
    if (a > 0xFF) a ^= polynomial;
  }
  return static_cast<uint8_t>(product);
}

uint8_t linear_sum(const Block& block) {
  constexpr Block coefficients = {148, 32, 133, 16, 194, 192, 1, 251, 1, 192, 194, 16, 133, 32, 148, 1};
  uint8_t sum = 0;
  for (size_t i = 0; i < block_size; ++i) sum ^= multiply(block[i], coefficients[i]);
  return sum;
}

Block transform_l(Block block) {
  for (size_t step = 0; step < block_size; ++step) {
    block.back() = linear_sum(block);
    std::rotate(block.begin(), block.end() - 1, block.end());
  }
  return block;
}

Block inverse_l(Block block) {
  for (size_t step = 0; step < block_size; ++step) {
    std::rotate(block.begin(), block.begin() + 1, block.end());
    // Recovers the byte that transform_l replaced. The last coefficient is 1, so the sum, standing
    // in the last place, cancels the other fifteen terms and leaves the old byte.
    block.back() = linear_sum(block);
  }
  return block;
}

/// A block in a vector register, where the processor has them.
struct State {
  using Vector = uint64_t __attribute__((vector_size(block_size)));

  void load(const uint8_t* bytes) { std::memcpy(&halves, bytes, block_size); }
  void store(uint8_t* bytes) const { std::memcpy(bytes, &halves, block_size); }

  void add(const Block& block) {
    State term;
    term.load(block.data());
    halves ^= term.halves;
  }

  void substitute(const Substitution& substitution) {
    Secret<Block> block;
    store(block.data());
    for (uint8_t& byte : block) byte = substitution[byte];
    load(block.data());
  }

  // Element 0 holds bytes 0 to 7. RoundTable takes byte i of a half from bits 8i to 8i + 7, which
  // matches memory order on a little-endian processor.
  Vector halves;
};

/// A substitution followed by a linear map, as one lookup for each byte of the block.
class RoundTable {
 public:
  // The map is linear, so a block's image is the XOR of the images of its single bytes. The map of
  // a unit byte gives a column, and scaling that column by each substituted value fills 256
  // entries from one call of linear_map.
  RoundTable(const Substitution& substitution, Block (*linear_map)(Block)) {
    for (size_t position = 0; position < block_size; ++position) {
      Block unit{};
      unit[position] = 1;
      const Block column = linear_map(unit);
      for (size_t value = 0; value < substitution.size(); ++value) {
        Block image;
        for (size_t i = 0; i < block_size; ++i) image[i] = multiply(column[i], substitution[value]);
        images_[position][value].load(image.data());
      }
    }
  }

  [[gnu::always_inline]] void apply(State& state) const {
    const uint64_t first = state.halves[0];
    const uint64_t second = state.halves[1];
    State::Vector first_sum{};
    State::Vector second_sum{};
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) {
      first_sum ^= images_[i][first >> 8 * i & 0xFF].halves;
      second_sum ^= images_[8 + i][second >> 8 * i & 0xFF].halves;
    }
    state.halves = first_sum ^ second_sum;
  }

  /// The same for a block in two general registers, then XOR `key`. It takes more instructions but answers
  /// sooner, which is what counts when each block waits for the one before.
  [[gnu::always_inline]] void apply(uint64_t& first, uint64_t& second, const Block& key) const {
    const uint64_t halves[] = {first, second};
    first = load_le<uint64_t>(key.data());
    second = load_le<uint64_t>(key.data() + 8);
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) {
#pragma GCC unroll 2
      for (size_t half = 0; half < 2; ++half) {
        // Sixteen times byte i, with a single shift.
        const size_t offset = (i == 0 ? halves[half] << 4 : halves[half] >> (8 * i - 4)) & 0xFF0;
        // The offset counts bytes, and an entry is 16 bytes long. With i = 1 and a half of 0x0300,
        // the shift by 4 gives 0x30, or 48, the start of entry 3. Byte 0 would need a right shift
        // by -4, hence its left shift.
        const uint8_t* image = reinterpret_cast<const uint8_t*>(images_[8 * half + i]) + offset;
        first ^= load_le<uint64_t>(image);
        second ^= load_le<uint64_t>(image + 8);
        asm("" : "+r"(first), "+r"(second));  // Or the compiler moves them to a vector register after all.
      }
    }
  }

 private:
  State images_[block_size][256];
};

/// L after S.
const RoundTable& LS_ENC() {
  static const RoundTable table{Pi, transform_l};
  return table;
}

/// The inverse of L after the inverse of S.
const RoundTable& LS_DEC() {
  static const RoundTable table{Pi_inv, inverse_l};
  return table;
}

/// C1 to C32.
const std::array<Block, 32>& round_constants() {
  static const auto constants = [] {
    std::array<Block, 32> blocks{};
    for (size_t i = 0; i < blocks.size(); ++i) {
      // The counter goes into the last, least significant byte: C1 is L of a block ending in 1.
      blocks[i].back() = static_cast<uint8_t>(i + 1);
      blocks[i] = transform_l(blocks[i]);
    }
    return blocks;
  }();
  return constants;
}

/// RFC 7801 section 4.3: eight Feistel steps lead from each pair of round keys to the next.
[[gnu::noinline]] void expand_key(KUZ& context) {
  constexpr size_t steps = 8;
  const RoundTable& table = LS_ENC();
  const Block* constant = round_constants().data();
  Secret<State> left;
  Secret<State> right;
  Secret<State> mixed;
  left.load(context.key.data());
  right.load(context.key.data() + block_size);
  for (size_t i = 0; i < context.work_keys.size(); i += 2) {
    // The first pass skips the steps, so K1 and K2 are the two halves of the key itself. The other
    // four passes take eight constants each, which uses up all 32.
    for (size_t step = 0; i > 0 && step < steps; ++step) {
      mixed = left;
      mixed.add(*constant++);
      table.apply(mixed);
      mixed.halves ^= right.halves;
      // Has to precede the assignment to left, whose old value becomes the new right half.
      right = left;
      left = mixed;
    }
    left.store(context.work_keys[i].data());
    right.store(context.work_keys[i + 1].data());
  }
}

/// Decryption adds its keys after the inverse of L instead of before it, so that one table does a round.
[[gnu::noinline]] void invert_keys(KUZ& context) {
  Secret<State> key;
  // K1 is left alone because decryption adds it last, after the final substitution, with no linear
  // map to follow. The keys must be fresh from expand_key: a second pass would transform them
  // again.
  for (size_t i = 1; i < context.work_keys.size(); ++i) {
    key.load(context.work_keys[i].data());
    key.substitute(Pi);  // Cancels the table's substitution, which saves a third table.
    LS_DEC().apply(key);
    key.store(context.work_keys[i].data());
  }
}

/// The blocks that go through the rounds side by side, so that one's lookups fill another's waits.
constexpr size_t lanes = 4;

void encrypt_alone(const KUZ& context, const uint8_t* in, uint8_t* out) {
  const RoundTable& table = LS_ENC();
  const uint8_t* first_key = context.work_keys.front().data();
  uint64_t first = load_le<uint64_t>(in) ^ load_le<uint64_t>(first_key);
  uint64_t second = load_le<uint64_t>(in + 8) ^ load_le<uint64_t>(first_key + 8);
  for (size_t round = 1; round < context.work_keys.size(); ++round)
    table.apply(first, second, context.work_keys[round]);
  store_le(out, first);
  store_le(out + 8, second);
}

void encrypt_side_by_side(const KUZ& context, const uint8_t* in, uint8_t* out) {
  const RoundTable& table = LS_ENC();
  State states[lanes];
  for (size_t i = 0; i < lanes; ++i) {
    states[i].load(in + i * block_size);
    states[i].add(context.work_keys.front());
  }
  for (size_t round = 1; round < context.work_keys.size(); ++round) {
#pragma GCC unroll 4
    for (State& state : states) {
      table.apply(state);
      state.add(context.work_keys[round]);
    }
  }
  // All four blocks are loaded before the first is stored, so in and out may be the same buffer.
  for (size_t i = 0; i < lanes; ++i) states[i].store(out + i * block_size);
}

template <size_t Lanes>
void decrypt(const KUZ& context, const uint8_t* in, uint8_t* out) {
  const RoundTable& table = LS_DEC();
  State states[Lanes];
  for (size_t i = 0; i < Lanes; ++i) {
    states[i].load(in + i * block_size);
    states[i].substitute(Pi);  // The first round has no substitution: this cancels the table's.
  }
  // Runs from K10 down to K2. The table ends with the inverse of L, so the substitution of each
  // round is done by the lookup of the next, and the last is left for the loop below.
  for (size_t round = context.work_keys.size() - 1; round > 0; --round) {
#pragma GCC unroll 4
    for (State& state : states) {
      table.apply(state);
      state.add(context.work_keys[round]);
    }
  }
  for (size_t i = 0; i < Lanes; ++i) {
    states[i].substitute(Pi_inv);
    states[i].add(context.work_keys.front());
    states[i].store(out + i * block_size);
  }
}

template <auto side_by_side, auto alone>
void each_block(const KUZ& context, const uint8_t* in, uint8_t* out, size_t count) {
  // i never passes count, so the subtraction cannot wrap. Ten blocks make two groups of four, at 0
  // and 4, then blocks 8 and 9 alone.
  size_t i = 0;
  for (; count - i >= lanes; i += lanes) side_by_side(context, in + i * block_size, out + i * block_size);
  for (; i < count; ++i) alone(context, in + i * block_size, out + i * block_size);
}

constexpr GOSTR3413_METHOD kuznyechik_method{
    .key_len = GOSTR3413_METHOD::key_size,
    .block_len = block_size,
    .create = []() -> void* { return KUZ_new(); },
    .init = method_slot<KUZ, KUZ_init>,
    .encrypt_block = method_slot<KUZ, KUZ_encrypt_block>,
    .decrypt_block = method_slot<KUZ, KUZ_decrypt_block>,
    .encrypt_blocks = method_slot<KUZ, KUZ_encrypt_blocks>,
    .decrypt_blocks = method_slot<KUZ, KUZ_decrypt_blocks>,
    .cleanup = method_slot<KUZ, KUZ_cleanup>,
    .free = method_slot<KUZ, KUZ_free>,
    .acpkm = method_slot<KUZ, KUZ_acpkm>,
};

}  // namespace

KUZ* KUZ_new() { return new KUZ{}; }

void KUZ_cleanup(KUZ* context) {
  if (context != nullptr) wipe(*context);
}

void KUZ_free(KUZ* context) {
  KUZ_cleanup(context);
  delete context;
}

int KUZ_init(KUZ* context, const uint8_t* key, int direction) {
  const Failure fail{Lib::kuz, KuzFunction::KUZ_init};
  if (context == nullptr || key == nullptr) return fail(Reason::null_parameter);

  context->direction = direction;
  // The key stays in the context because KUZ_acpkm may have to expand it again.
  std::copy_n(key, context->key.size(), context->key.begin());
  expand_key(*context);
  if (direction != GOSTR3413_METHOD::encryption) invert_keys(*context);
  wipe_stack();
  return 1;
}

void KUZ_encrypt_block(const KUZ* context, const uint8_t* in, uint8_t* out) {
  encrypt_alone(*context, in, out);
}

void KUZ_decrypt_block(const KUZ* context, const uint8_t* in, uint8_t* out) { decrypt<1>(*context, in, out); }

void KUZ_encrypt_blocks(const KUZ* context, const uint8_t* in, uint8_t* out, size_t count) {
  each_block<encrypt_side_by_side, encrypt_alone>(*context, in, out, count);
}

void KUZ_decrypt_blocks(const KUZ* context, const uint8_t* in, uint8_t* out, size_t count) {
  each_block<decrypt<lanes>, decrypt<1>>(*context, in, out, count);
}

int KUZ_acpkm(KUZ* context) {
  const Failure fail{Lib::kuz, KuzFunction::KUZ_acpkm};
  if (context == nullptr) return fail(Reason::null_parameter);

  // A decryption context holds transformed round keys, but the successor key is made by
  // encrypting. The plain round keys are rebuilt from the stored key first, and KUZ_init below
  // transforms the new ones for decryption again.
  if (context->direction != GOSTR3413_METHOD::encryption) expand_key(*context);
  SecretArray<GOSTR3413_METHOD::key_size> next;
  // Two blocks make the 32 bytes, too few for a group of four. They go to a separate buffer, since
  // the old round keys are needed until both are done.
  KUZ_encrypt_blocks(context, acpkm_constant.data(), next.data(), next.size() / block_size);
  return KUZ_init(context, next.data(), context->direction);
}

const GOSTR3413_METHOD* GOSTR3413_kuznyechik() { return &kuznyechik_method; }

}  // namespace tarnwell
