/*
 * Grows primes p and q and a generator a out of two 16-bit words, so that the same words, lengths
 * and start value give the same parameters again. `seed` fixes the words, `generate` picks
 * procedure A or B by the lengths, and procedure C, which needs the finished p and q, then finds
 * a. One `Procedures` object carries the word sequence through all the searches, so their order is
 * part of the result. The record keeps the starting words, not the state reached.
 */
#include "gost/r3410/generation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

#include "frame/error/codes/r3410.h"
#include "frame/error/failure.h"
#include "gost/curve/modular.h"
#include "gost/signature/draw.h"

namespace tarnwell {
namespace {

/// The procedures work in words of this many bits.
constexpr int word_bits = 16;

// Less 1 it is a multiple of 4, so with an odd c the sequence x -> 19381 * x + c modulo 2^16 runs
// through all 65536 values before it repeats.
constexpr unsigned generator_multiplier = 19381;

/// The smallest prime of 16 bits. Halving any permitted length, rounding up, arrives at 16.
constexpr BN_ULONG first_prime = 32771;

constexpr int short_p_bits = 512;
constexpr int long_p_bits = 1024;
constexpr int long_q_bits = 256;

/// The odd ones among the first 2048 primes.
constexpr auto small_primes = [] {
  constexpr size_t largest = 17863;
  std::array<uint16_t, 2047> primes{};
  std::array<bool, largest + 1> composite{};
  size_t count = 0;
  for (size_t n = 3; n <= largest; n += 2) {
    if (composite[n]) continue;
    primes[count++] = n;
    // Smaller multiples have a smaller prime factor and are marked already, and the step of 2n
    // skips the even ones. For n = 3 this marks 9, 15, 21 and so on.
    for (size_t multiple = n * n; multiple <= largest; multiple += 2 * n) composite[multiple] = true;
  }
  return primes;
}();
static_assert(small_primes.back() == 17863);

Owned<BIGNUM> shifted_left(const BIGNUM* a, int bits) {
  Owned<BIGNUM> result = new_number();
  completed(::BN_lshift(result.get(), a, bits));
  return result;
}

class Procedures {
 public:
  Procedures(uint16_t x0, uint16_t c, GenerationCallback callback, void* argument)
      : state_{x0}, c_{c}, callback_{callback}, argument_{argument} {}

  void R3410_proc_A(GOSTS& key, int bits);
  void R3410_proc_B(GOSTS& key, int p_bits, int q_bits);
  void R3410_proc_C(GOSTS& key);

 private:
  Owned<BIGNUM> prime_of(int bits);
  Owned<BIGNUM> R3410_is_prime(const BIGNUM* q, int bits);
  Owned<BIGNUM> first_multiplier(const BIGNUM* q, int bits);
  bool R3410_test_prime(const BIGNUM* p, const BIGNUM* multiplier);
  Owned<BIGNUM> product(const BIGNUM* a, const BIGNUM* b);
  Owned<BIGNUM> quotient(const BIGNUM* a, const BIGNUM* b);

  void report(GenerationStage stage) const {
    if (callback_ != nullptr) callback_(stage, 0, argument_);
  }

  uint16_t state_;
  uint16_t c_;
  GenerationCallback callback_;
  void* argument_;
  Owned<BN_CTX> context_ = new_number_context();
};

void Procedures::R3410_proc_A(GOSTS& key, int bits) {
  key.q = prime_of((bits + 1) / 2);
  key.p = R3410_is_prime(key.q.get(), bits);
  report(GenerationStage::found);
  report(GenerationStage::finished);
}

void Procedures::R3410_proc_B(GOSTS& key, int p_bits, int q_bits) {
  R3410_proc_A(key, q_bits);
  // Saved before the second run overwrites p. That run takes up the word sequence where the first
  // stopped; its 512-bit prime, here Q, gives p = q * Q * N + 1, so q divides p - 1.
  Owned<BIGNUM> q = std::move(key.p);
  R3410_proc_A(key, short_p_bits);
  key.p = R3410_is_prime(product(q.get(), key.p.get()).get(), p_bits);
  key.q = std::move(q);
}

void Procedures::R3410_proc_C(GOSTS& key) {
  const Owned<BIGNUM> order = copy_of(key.p.get());
  completed(::BN_sub_word(order.get(), 1));
  const Owned<BIGNUM> exponent = quotient(order.get(), key.q.get());

  for (;; completed(::BN_add_word(key.d.get(), 1))) {
    // Brings d into 2 to p - 2, also when the increment has reached p - 1. Then a^q = d^(p - 1) =
    // 1, and with q prime and a != 1 the order of a is exactly q. With p = 23 and q = 11 the
    // exponent is 2, and d = 2 gives a = 4.
    key.d = Modulo{order.get()}.reduced(key.d.get());
    if (::BN_cmp(key.d.get(), ::BN_value_one()) <= 0) key.d = new_number(2);
    report(GenerationStage::test);
    key.a = Modulo{key.p.get()}.power(key.d.get(), exponent.get());
    if (!::BN_is_one(key.a.get())) break;
  }
  report(GenerationStage::found);
}

/// Each prime of the chain is built on one of half its length.
Owned<BIGNUM> Procedures::prime_of(int bits) {
  if (bits == word_bits) return new_number(first_prime);
  // Half the length, rounded up, makes 2q at least 2^(bits / 2). That keeps p below (2q + 1)^2, as
  // the theorem behind `R3410_test_prime` requires.
  return R3410_is_prime(prime_of((bits + 1) / 2).get(), bits);
}

/// A prime q * N + 1 of that length.
Owned<BIGNUM> Procedures::R3410_is_prime(const BIGNUM* q, int bits) {
  Owned<BIGNUM> multiplier = first_multiplier(q, bits);
  for (;;) {
    Owned<BIGNUM> p = product(q, multiplier.get());
    completed(::BN_add_word(p.get(), 1));
    // N starts high enough that p is never too short, so only the upper end is watched. Each step
    // of 2 adds 2q to p and keeps it odd; past the end the search starts over from fresh words.
    if (::BN_num_bits(p.get()) > bits) {
      multiplier = first_multiplier(q, bits);
    } else if (R3410_test_prime(p.get(), multiplier.get())) {
      return p;
    } else {
      completed(::BN_add_word(multiplier.get(), 2));
    }
  }
}

/// N = ceil(2^(bits - 1) / q) + floor(2^(bits - 1) * Y / q), made even, for a fraction Y of fresh words.
Owned<BIGNUM> Procedures::first_multiplier(const BIGNUM* q, int bits) {
  Bytes words;
  for (int drawn = 0; drawn < bits; drawn += word_bits) {
    words.push_back(state_);
    words.push_back(state_ >> CHAR_BIT);
    state_ = generator_multiplier * state_ + c_;
  }
  // This is 2^(bits - 1) * Y / q with the common powers of 2 cancelled; the first word drawn is
  // the lowest. For bits = 32, q = 32771 and the words 1 and 19382 the quotient is 19380.
  const Owned<BIGNUM> offset =
      quotient(shifted_left(number_from_le(words).get(), (bits - 1) % word_bits).get(),
               shifted_left(q, word_bits).get());

  Owned<BIGNUM> multiplier = quotient(shifted_left(::BN_value_one(), bits - 1).get(), q);
  completed(::BN_add(multiplier.get(), multiplier.get(), offset.get()));
  // The power of 2 is no multiple of the odd q, so the ceiling is the floor plus 1; adding 1 or 2
  // covers that and makes the sum even. In the same case 65530 + 19380 = 84910 becomes 84912, and
  // p = 2782651153.
  completed(::BN_add_word(multiplier.get(), ::BN_is_odd(multiplier.get()) ? 1 : 2));
  return multiplier;
}

/// Demytko's theorem: 2^(p - 1) = 1 and 2^N != 1 modulo p. Trial division spares most of the powers.
bool Procedures::R3410_test_prime(const BIGNUM* p, const BIGNUM* multiplier) {
  report(GenerationStage::candidate);
  if (std::ranges::any_of(small_primes, [p](BN_ULONG prime) { return ::BN_mod_word(p, prime) == 0; })) {
    return false;
  }
  report(GenerationStage::test);

  const Modulo modulo_p{p};
  const Owned<BIGNUM> two = new_number(2);
  if (!::BN_is_word(modulo_p.power(two.get(), p).get(), 2)) return false;  // The same, as p is odd.
  report(GenerationStage::test);

  if (::BN_is_one(modulo_p.power(two.get(), multiplier).get())) return false;
  report(GenerationStage::test);
  return true;
}

Owned<BIGNUM> Procedures::product(const BIGNUM* a, const BIGNUM* b) {
  Owned<BIGNUM> result = new_number();
  completed(::BN_mul(result.get(), a, b, context_.get()));
  return result;
}

Owned<BIGNUM> Procedures::quotient(const BIGNUM* a, const BIGNUM* b) {
  Owned<BIGNUM> result = new_number();
  completed(::BN_div(result.get(), nullptr, a, b, context_.get()));
  return result;
}

/// The given word or, for 0, a random one; 0 when the generator fails.
uint16_t given_or_drawn(uint16_t given) {
  if (given != 0) return given;
  const Owned<BIGNUM> drawn = draw_below(new_number(UINT16_MAX).get());
  return drawn ? ::BN_get_word(drawn.get()) : 0;
}

/// Null when the text does not begin with a number.
Owned<BIGNUM> read_start_value(const char* text) {
  constexpr std::string_view hex_prefix = "0x";
  if (text == nullptr) return new_number();
  // A bare "0x" goes to the decimal reader, which takes its 0; like a null text, that becomes 2 in
  // procedure C.
  if (text != hex_prefix && std::string_view{text}.starts_with(hex_prefix)) {
    return number_from_hex(text + hex_prefix.size());
  }
  BIGNUM* number = nullptr;
  ::BN_dec2bn(&number, text);
  return Owned<BIGNUM>{number};
}

bool generate(GOSTS& key, int p_bits, int q_bits, const char* d, Procedures procedures, const Failure& fail) {
  if (p_bits >= short_p_bits - 2 && p_bits <= short_p_bits) {
    procedures.R3410_proc_A(key, p_bits);
  } else if (p_bits >= long_p_bits - 3 && p_bits <= long_p_bits && q_bits >= long_q_bits - 1 &&
             q_bits <= long_q_bits) {
    procedures.R3410_proc_B(key, p_bits, q_bits);
  } else {
    return fail(R3410Reason::invalid_lengths);
  }
  key.p_bits = ::BN_num_bits(key.p.get());
  key.q_bits = ::BN_num_bits(key.q.get());

  key.d = read_start_value(d);
  if (!key.d) return false;
  procedures.R3410_proc_C(key);
  return true;
}

bool seed(GOSTS& key, uint16_t x0, uint16_t c) {
  key.x0 = given_or_drawn(x0);
  key.c = key.x0 == 0 ? 0 : given_or_drawn(c);
  // A 0 left by either draw means failure, so c is tested before it is made odd.
  if (key.c == 0) return false;
  key.c |= 1;
  return true;
}

}  // namespace

GOSTS* R3410_generate_parameters(int p_bits, int q_bits, uint16_t x0, uint16_t c, const char* d,
                                 GenerationCallback callback, void* argument) {
  const Failure fail{Lib::r3410, R3410Function::R3410_generate_parameters};
  Owned<GOSTS> key{GOSTS_new()};
  const bool generated = key && seed(*key, x0, c) &&
                         generate(*key, p_bits, q_bits, d, {key->x0, key->c, callback, argument}, fail);
  if (callback != nullptr) callback(GenerationStage::finished, 0, argument);
  if (!generated) return fail(Lib::bn);
  return key.release();
}

}  // namespace tarnwell
