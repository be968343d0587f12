// Scalar multiplication in a `Weierstrass` or `Edwards` group.
#pragma once

#include <cstdlib>

#include "gost/curve/engine/curve.h"

namespace tarnwell::engine {

inline constexpr size_t window_bits = 5;

/// The multiples 1 to 16 of a point: a digit names one of them, its negative, or nothing.
template <class Element>
using Multiples = std::array<Element, size_t{1} << (window_bits - 1)>;

template <class Group>
inline constexpr size_t window_count = Group::bits / window_bits + 1;

/// A digit from -16 to 16 of a scalar in base 32.
struct SignedDigit {
  Limb magnitude;
  Mask negative;

  /// Booth's recoding: a window's top bit counts as -16 there, and as 1 in the next window.
  template <size_t N>
  SignedDigit(const Limbs<N>& k, size_t window) {
    const size_t first = window * window_bits;
    const Limb bits = bits_at(k, first, window_bits);
    const Limb value = bits + (first == 0 ? 0 : bits_at(k, first - 1, 1));
    negative = mask_of(bits >> (window_bits - 1));
    magnitude = value ^ ((value ^ ((Limb{1} << window_bits) - value)) & negative);
  }

  /// Reads every multiple, so that the addresses tell nothing. The digit 0 gives zeros.
  template <class Element>
  Element pick(const Multiples<Element>& multiples) const {
    Element picked{};
    for (size_t i = 0; i < multiples.size(); ++i) {
      merge_if(zero_mask(magnitude ^ (i + 1)), picked, multiples[i]);
    }
    assign_if(negative, picked, -picked);
    return picked;
  }
};

template <class Group>
Multiples<typename Group::Point> multiples_of(const typename Group::Point& point) {
  Multiples<typename Group::Point> multiples;
  multiples[0] = point;
  for (size_t i = 1; i < multiples.size(); ++i) {
    multiples[i] = i % 2 == 1 ? Group::doubled(multiples[i / 2]) : Group::add_public(multiples[i - 1], point);
  }
  return multiples;
}

/// k * point, in a time that does not depend on k.
template <class Group>
typename Group::Point multiply(const typename Group::Number& k, const typename Group::Point& point) {
  const auto multiples = multiples_of<Group>(point);
  const auto term = [&](size_t window) {
    const SignedDigit digit{k, window};
    auto picked = digit.pick(multiples);
    assign_if(zero_mask(digit.magnitude), picked, Group::identity());
    return picked;
  };

  // Until the last window the sum is 32n times the point, with 32n + 16 below q: it cannot equal the term.
  auto sum = term(window_count<Group> - 1);
  for (size_t window = window_count<Group> - 2; window > 0; --window) {
    sum = Group::add_distinct(Group::doubled(sum, window_bits), term(window));
  }
  return Group::add(Group::doubled(sum, window_bits), term(0));
}

/// The width-5 non-adjacent form: digits of base 2, each 0 or odd and from -15 to 15, at least four in five
/// of them 0 (Hankerson, Menezes and Vanstone, "Guide to elliptic curve cryptography", 3.3.1).
template <size_t N>
std::array<int8_t, N * limb_bits + 1> sparse_digits(const Limbs<N>& k) {
  std::array<int8_t, N * limb_bits + 1> digits{};
  Limb carry = 0;
  for (size_t bit = 0; bit < digits.size(); ++bit) {
    if (bits_at(k, bit, 1) == carry) continue;
    const Limb value = bits_at(k, bit, window_bits) + carry;
    carry = value >> (window_bits - 1);
    digits[bit] = static_cast<int8_t>(value - (carry << window_bits));
    bit += window_bits - 1;
  }
  return digits;
}

/// k * point, faster, in a time that depends on k.
template <class Group>
typename Group::Point multiply_public(const typename Group::Number& k, const typename Group::Point& point) {
  std::array<typename Group::Point, size_t{1} << (window_bits - 2)> odd_multiples{point};
  const auto twice = Group::doubled(point);
  for (size_t i = 1; i < odd_multiples.size(); ++i) {
    odd_multiples[i] = Group::add_public(odd_multiples[i - 1], twice);
  }

  const auto digits = sparse_digits(k);
  auto sum = Group::identity();
  size_t reached = digits.size();
  for (size_t bit = digits.size(); bit-- > 0;) {
    if (digits[bit] == 0) continue;
    const auto& term = odd_multiples[std::abs(digits[bit]) / 2];
    sum = Group::add_public(Group::doubled(sum, reached - bit), digits[bit] > 0 ? term : -term);
    reached = bit;
  }
  return Group::doubled(sum, reached);
}

/// The multiples of 32^i * G for every window i, with which k * G needs no doubling.
template <class Group>
class BaseTable {
 public:
  using Point = typename Group::Point;

  static const BaseTable& get() {
    static const BaseTable table;
    return table;
  }

  /// k * G, in a time that does not depend on k.
  Point multiply(const typename Group::Number& k) const {
    Point sum = Group::identity();
    for (size_t window = 0; window < rows_.size(); ++window) {
      const SignedDigit digit{k, window};
      const Entry term = digit.pick(rows_[window]);
      // The sum so far is a smaller multiple of G than the term, so the two can be equal only where the
      // multiples reach q, which is above 2^(bits - 3).
      const bool below_q = (window + 1) * window_bits <= Group::bits - 3;
      assign_if(~zero_mask(digit.magnitude), sum,
                below_q ? Group::add_distinct(sum, term) : Group::add(sum, term));
    }
    return sum;
  }

  /// start + k * G, in a time that depends on k.
  Point add_multiple_public(Point start, const typename Group::Number& k) const {
    for (size_t window = 0; window < rows_.size(); ++window) {
      const SignedDigit digit{k, window};
      if (digit.magnitude == 0) continue;
      const Entry& term = rows_[window][digit.magnitude - 1];
      start = Group::add_public(start, digit.negative != 0 ? -term : term);
    }
    return start;
  }

 private:
  using Field = typename Group::Field;
  using Entry = typename Group::Entry;

  BaseTable() {
    Point point = Group::from_affine({Field{Group::base_x}, Field{Group::base_y}});
    for (Multiples<Entry>& row : rows_) {
      const Multiples<Point> multiples = multiples_of<Group>(point);
      row = to_entries(multiples);
      point = Group::doubled(multiples.back());
    }
  }

  /// Inverts the product of all z, and takes each z's inverse out of it (Montgomery's trick).
  static Multiples<Entry> to_entries(const Multiples<Point>& points) {
    Multiples<Field> product_before;
    Field product = Field::one();
    for (size_t i = 0; i < points.size(); ++i) {
      product_before[i] = product;
      product = product * points[i].z;
    }

    Multiples<Entry> entries;
    Field inverse = product.inverse();
    for (size_t i = points.size(); i-- > 0;) {
      entries[i] = Group::to_entry(points[i], inverse * product_before[i]);
      inverse = inverse * points[i].z;
    }
    return entries;
  }

  std::array<Multiples<Entry>, window_count<Group>> rows_;
};

}  // namespace tarnwell::engine
