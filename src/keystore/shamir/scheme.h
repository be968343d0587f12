// Shamir's threshold scheme: the secret is the value at 0 of a random polynomial of degree k - 1 modulo a
// prime. Any k of its points give the secret, and fewer tell nothing.
#pragma once

#include "frame/base/bytes.h"
#include "frame/object/nid.h"
#include "keystore/shamir/polynomial.h"

namespace tarnwell {

inline constexpr int lowest_threshold = 2;
inline constexpr int shortest_secret_bits = 64;
inline constexpr int longest_secret_bits = 256;

/// Either side of a sharing. It belongs to one thread at a time.
struct SHAMIR_SHARED_SECRET {
  int threshold = 0;
  Owned<BIGNUM> prime;
  int bits = 0;  ///< The secret's length.

  // Read from the parameters, on the recovering side.
  Nid check_algorithm = Nid::undef;
  Bytes check_value;

  NumberArray xs;  ///< The points held: at most `threshold`.
  NumberArray ys;
  NumberArray coefficients;  ///< Empty until they are known.
  Owned<BIGNUM> secret;      ///< Null until it is shared, or recovered and checked.
};

/// Fails for a threshold below 2. Without a prime the state can do nothing.
SHAMIR_SHARED_SECRET* SHAMIR_SHARED_SECRET_new(const BIGNUM* prime, int threshold);

/// Null is ignored.
void SHAMIR_SHARED_SECRET_free(SHAMIR_SHARED_SECRET* state);
TARNWELL_OWNED(SHAMIR_SHARED_SECRET, SHAMIR_SHARED_SECRET_free);

/// Draws a polynomial for the secret, which must be below the prime, and drops the points held. A failure
/// changes nothing.
int SHAMIR_SHARED_SECRET_init(SHAMIR_SHARED_SECRET* state, const BIGNUM* secret);

/// Takes a point with 0 < x < p and 0 <= y < p whose x is new. Once enough are held it ignores any other.
int SHAMIR_SHARED_SECRET_add_point(SHAMIR_SHARED_SECRET* state, const BIGNUM* x, const BIGNUM* y);

/// The point at a random x, on the sharing side or from enough points.
int SHAMIR_SHARED_SECRET_get_point(SHAMIR_SHARED_SECRET* state, BIGNUM* x, BIGNUM* y);

/// From enough points. Wrong points give a wrong value: nothing is checked here.
int SHAMIR_SHARED_SECRET_get_secret(const SHAMIR_SHARED_SECRET* state, BIGNUM* out);

}  // namespace tarnwell
