/*
 * Holds the state of a threshold sharing, which can be entered from two sides.
 * `SHAMIR_SHARED_SECRET_init` starts from a secret and draws a random polynomial around it, from
 * which points are then issued. Alternatively points are added until the threshold is reached,
 * after which the secret can be interpolated, or the polynomial solved to issue more points.
 */
#include "keystore/shamir/scheme.h"

#include <algorithm>

#include "frame/error/codes/shamir.h"
#include "frame/error/failure.h"
#include "gost/curve/modular.h"
#include "gost/signature/draw.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

bool is_in_field(const SHAMIR_SHARED_SECRET& state, const BIGNUM* number) {
  return state.prime && number != nullptr && is_below(number, state.prime.get());
}

bool has_enough_points(const SHAMIR_SHARED_SECRET& state) { return std::ssize(state.xs) >= state.threshold; }

// At x = 0 the polynomial's value is the secret itself, so that x is not a share. A repeated x
// would make the interpolation divide by zero. Since each x is below the prime, comparing them as
// plain numbers is enough.
bool is_new_point(const SHAMIR_SHARED_SECRET& state, const BIGNUM* x, const BIGNUM* y) {
  return is_in_field(state, x) && !::BN_is_zero(x) && is_in_field(state, y) &&
         std::ranges::none_of(state.xs, [&](const auto& held) { return ::BN_cmp(held.get(), x) == 0; });
}

// Solves at most once and keeps the result in the state. A failed solve leaves `coefficients`
// empty, so a later call tries again.
bool find_coefficients(SHAMIR_SHARED_SECRET& state) {
  if (!state.coefficients.empty()) return true;
  return has_enough_points(state) &&
         SHAMIR_solve(state.coefficients, state.xs, state.ys, state.threshold, state.prime.get());
}

}  // namespace

SHAMIR_SHARED_SECRET* SHAMIR_SHARED_SECRET_new(const BIGNUM* prime, int threshold) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_new};
  if (threshold < lowest_threshold) return fail(Reason::internal_error);
  auto state = std::make_unique<SHAMIR_SHARED_SECRET>();
  state->threshold = threshold;
  state->prime = copy_of(prime);
  return state.release();
}

void SHAMIR_SHARED_SECRET_free(SHAMIR_SHARED_SECRET* state) { delete state; }

int SHAMIR_SHARED_SECRET_init(SHAMIR_SHARED_SECRET* state, const BIGNUM* secret) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_init};
  if (state == nullptr || !is_in_field(*state, secret)) return fail(Reason::internal_error);

  // The secret is the constant term and the rest is drawn: a threshold of 3 gives the secret and
  // two random coefficients. They are gathered in a local array, so a failed draw leaves the state
  // as it was.
  NumberArray coefficients;
  coefficients.push_back(copy_of(secret));
  while (std::ssize(coefficients) < state->threshold) {
    coefficients.push_back(draw_below(state->prime.get()));
    if (!coefficients.back()) return fail(Reason::internal_error);
  }
  state->secret = copy_of(secret);
  state->coefficients = std::move(coefficients);
  // Points held so far belong to the former polynomial. `SHAMIR_SHARED_SECRET_get_secret` works
  // from points alone, so it needs new ones after this.
  state->xs.clear();
  state->ys.clear();
  return 1;
}

int SHAMIR_SHARED_SECRET_add_point(SHAMIR_SHARED_SECRET* state, const BIGNUM* x, const BIGNUM* y) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_add_point};
  const Failure close{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_get_point};
  // Once the threshold is reached, a further point counts as success but is neither examined nor
  // stored.
  if (state != nullptr && has_enough_points(*state)) return 1;
  if (state == nullptr || !is_new_point(*state, x, y)) {
    fail(Reason::internal_error);
    return close(Reason::internal_error);
  }
  // `xs` counts the points, so it grows last: lack of memory cannot leave the two out of step.
  state->ys.resize(state->xs.size());
  // Any `y` whose `x` was never stored has just been cut off, so both pushes land at the same
  // index.
  state->ys.push_back(copy_of(y));
  state->xs.push_back(copy_of(x));
  return 1;
}

int SHAMIR_SHARED_SECRET_get_point(SHAMIR_SHARED_SECRET* state, BIGNUM* x, BIGNUM* y) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_get_point};
  if (state == nullptr || x == nullptr || y == nullptr || !find_coefficients(*state)) {
    return fail(Reason::internal_error);
  }

  // The value is computed from the drawn number and `x` is written last, so a failure leaves `x`
  // untouched.
  const Owned<BIGNUM> drawn = draw_below(state->prime.get());
  if (!drawn || !SHAMIR_share(y, drawn.get(), state->coefficients, state->threshold, state->prime.get())) {
    return fail(Reason::internal_error);
  }
  allocated(::BN_copy(x, drawn.get()));
  return 1;
}

int SHAMIR_SHARED_SECRET_get_secret(const SHAMIR_SHARED_SECRET* state, BIGNUM* out) {
  const Failure fail{Lib::shamir, ShamirFunction::SHAMIR_SHARED_SECRET_get_secret};
  // Interpolates at 0 straight from the first `threshold` points, without solving for or storing
  // coefficients. Any points with distinct xs yield some number, so success alone does not show
  // that they belong to one sharing.
  if (state == nullptr || out == nullptr || !has_enough_points(*state) ||
      !BN_Lagrange(out, state->xs, state->ys, state->threshold, state->prime.get())) {
    return fail(Reason::internal_error);
  }
  return 1;
}

}  // namespace tarnwell
