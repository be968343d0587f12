// ECPOINT_FBW, the precomputed multiples of a point that fixed-base windowing adds up.
#pragma once

#include <vector>

#include "frame/base/shared.h"
#include "gost/curve/jacobian.h"

namespace tarnwell {

/// It belongs to no curve, is never changed once a point holds it, and may then serve many threads.
struct ECPOINT_FBW {
  int w = 0;  ///< The window's width in bits.

  /// Entry i is 2^(w * i) times the point, in Montgomery form. Empty where an engine multiplies instead.
  std::vector<Coordinates> points;

  ReferenceCount references;
};

inline ECPOINT_FBW* ECPOINT_FBW_new() { return new ECPOINT_FBW; }

/// Drops one reference; null is ignored.
inline void ECPOINT_FBW_free(ECPOINT_FBW* table) { drop_reference(table); }
TARNWELL_OWNED(ECPOINT_FBW, ECPOINT_FBW_free);

}  // namespace tarnwell
