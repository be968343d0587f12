// The built-in curves beside their published values, and short ways to make numbers and points.
#pragma once

#include <span>
#include <string>

#include "gost/curve/built_in.h"
#include "support/known_answers.h"

namespace tarnwell {

struct TestCurve {
  const ECURVE_DEF* definition;
  const char* section;  ///< Of curves.txt.
  int id;               ///< 0 for none.
  int nid;
  bool has_cofactor;
  bool has_table;

  KnownAnswer published() const { return known_answers("curves.txt", section).front(); }
};

/// All nineteen.
std::span<const TestCurve> test_curves();

/// The points of order 4q, 4 and 2 on TC26 256 A or 512 C, as the fields "order_4q_x" and so on.
KnownAnswer points_outside_subgroup(const ECURVE* curve);

Owned<ECURVE> make_curve(const ECURVE_DEF* definition);
Owned<BIGNUM> number(const std::string& hex);

/// From the hexadecimal point form; throws when that fails.
Owned<ECPOINT> make_point(ECURVE* curve, const std::string& text);

/// The uncompressed octet form, in lower case.
std::string to_hex(const ECPOINT* point);

}  // namespace tarnwell
