// The engine's oracle: libcrypto's big numbers with operators, and the values at which carries go wrong.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ossl/number.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace tarnwell {

// An immutable value: operators allocate a new number and leave their operands alone, and results
// may be negative, as in 3 - 5.
class Integer {
 public:
  // Implicit, so that plain constants can mix with big numbers, as in `q - 32` or `a == 0`.
  Integer(unsigned value = 0) : number_{new_number(value)} {}
  explicit Integer(Owned<BIGNUM> number) : number_{std::move(number)} {}

  /// From, and to, an array of bytes or limbs, least significant first.
  static Integer of(const auto& array) { return Integer{number_from_le(bytes_at(&array, sizeof array))}; }
  // Pads with zeros to the size of the array and throws if the number is wider. Bytes are written
  // straight over the object, so limbs come out right on a little-endian machine.
  template <class Array>
  Array as() const {
    Array array;
    if (::BN_bn2lebinpad(get(), reinterpret_cast<uint8_t*>(&array), sizeof array) < 0) {
      throw std::range_error{"wide"};
    }
    return array;
  }

  static Integer two_to(int exponent) { return made_by(::BN_lshift, ::BN_value_one(), exponent); }

  const BIGNUM* get() const { return number_.get(); }

  Integer operator+(const Integer& b) const { return made_by(::BN_add, get(), b.get()); }
  Integer operator-(const Integer& b) const { return made_by(::BN_sub, get(), b.get()); }
  Integer operator*(const Integer& b) const {
    return made_by(::BN_mul, get(), b.get(), new_number_context().get());
  }
  // The result is never negative: (3 - 5) % 7 is 5, so differences can be compared directly with
  // reduced results.
  Integer operator%(const Integer& m) const {
    return made_by(::BN_nnmod, get(), m.get(), new_number_context().get());
  }
  bool operator==(const Integer& b) const { return ::BN_cmp(get(), b.get()) == 0; }
  // Signed order, which also lets these numbers be keys of a std::set.
  auto operator<=>(const Integer& b) const { return ::BN_cmp(get(), b.get()) <=> 0; }

  friend std::ostream& operator<<(std::ostream& out, const Integer& a) {
    Bytes bytes(BN_num_bytes(a.get()));
    ::BN_bn2bin(a.get(), bytes.data());
    return out << "0x" << to_hex(bytes);
  }

 private:
  // Fits libcrypto functions that take the result first. A temporary context passed by a caller
  // lives until the call is over.
  static Integer made_by(auto function, auto... arguments) {
    Owned<BIGNUM> result = new_number();
    completed(function(result.get(), arguments...));
    return Integer{std::move(result)};
  }

  // Copies share one number, which is harmless because it is const.
  std::shared_ptr<const BIGNUM> number_;
};

inline Integer integer_in(const KnownAnswer& record, const std::string& name) {
  return Integer{number_from_be(record.bytes(name))};
}

inline Integer random_integer(TestRandom& random, int bits) {
  // Expects `bits` to be a multiple of 8; leading bits may be zero, so the number can be shorter.
  return Integer{number_from_be(random.bytes(bits / 8))};
}

/// The numbers of at most `bits` bits within `distance` of a landmark.
inline std::vector<Integer> next_to(const std::vector<Integer>& landmarks, unsigned distance, int bits) {
  std::vector<Integer> numbers;
  for (const Integer& landmark : landmarks) {
    // Starts below zero for small landmarks instead of wrapping round, and the filter then drops
    // what is out of range. With distance 1 and 8 bits, landmark 0 gives 0 and 1, and 256 gives
    // just 255. Overlapping landmarks give duplicates.
    for (Integer n = landmark - distance; n <= landmark + distance; n = n + 1) {
      if (n >= 0 && n < Integer::two_to(bits)) numbers.push_back(n);
    }
  }
  return numbers;
}

/// The headings in curves.txt of the curves that have an engine.
inline const std::vector<std::string> engine_curves{
    "id-GostR3410-2001-TestParamSet",         "id-GostR3410-2001-CryptoPro-A-ParamSet",
    "id-GostR3410-2001-CryptoPro-B-ParamSet", "id-GostR3410-2001-CryptoPro-C-ParamSet",
    "id-tc26-gost-3410-2012-256-paramSetA",   "id-tc26-gost-3410-12-512-paramSetTest",
    "id-tc26-gost-3410-12-512-paramSetA",     "id-tc26-gost-3410-12-512-paramSetB",
    "id-tc26-gost-3410-2012-512-paramSetC"};

}  // namespace tarnwell
