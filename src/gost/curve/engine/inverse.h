// Modular inversion in constant time.
#pragma once

#include "gost/curve/engine/limbs.h"

namespace tarnwell::engine {

/// 1/x modulo an odd prime of 256 or 512 bits at most, for x below it; 0 gives 0.
template <size_t N>
Limbs<N> modular_inverse(const Limbs<N>& x, const Limbs<N>& modulus);

}  // namespace tarnwell::engine
