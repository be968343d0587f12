/*
 * Puts byte strings and DER around the threshold scheme. A sharing state comes from
 * SHARED_SECRET_init and holds its secret at once; a recovering one comes from
 * SHARED_SECRET_read_params, is fed by SHARED_SECRET_read_point and gets its secret in
 * SHARED_SECRET_get_secret. Both are the same type, so what a call can do depends on how far the
 * state has come. A state or buffer that is returned belongs to the caller.
 */
#include "keystore/shamir/shared_secret.h"

#include <algorithm>
#include <climits>

#include "frame/asn1/values.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "gost/evp/gost_digests.h"
#include "gost/signature/draw.h"
#include "keystore/shamir/records.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// A failure to set a sharing up is known by this code too.
constexpr Failure get_secret_failure{Lib::cadb, CadbFunction::SHARED_SECRET_get_secret};

/// The prime is public, so it may come from libcrypto's generator.
Owned<BIGNUM> generate_prime(int bits) {
  const LibcryptoErrorScope scope;
  Owned<BIGNUM> prime = new_number();
  return ::BN_generate_prime_ex(prime.get(), bits, 0, nullptr, nullptr, nullptr) ? std::move(prime) : nullptr;
}

/// Never 0.
Owned<BIGNUM> draw_secret(int bits) {
  const Owned<BIGNUM> bound = new_number();
  // One set bit makes the bound 2^bits, so the draw fits in `bits` bits: for 64 the largest value
  // is 2^64 - 1.
  completed(::BN_set_bit(bound.get(), bits));
  return draw_below(bound.get());
}

/// Whether it is prime is not tested: a composite can only make the recovery fail.
bool is_acceptable_modulus(const BIGNUM* p) {
  // With p = 2 the only x is 1, too few for the lowest threshold. The upper limit is the size that
  // SHARED_SECRET_init makes for 32 bytes: 256 + 1 = 257 bits.
  return ::BN_cmp(p, new_number(2).get()) > 0 && ::BN_num_bits(p) <= longest_secret_bits + 1;
}

}  // namespace

SHAMIR_SHARED_SECRET* SHARED_SECRET_init(const void* secret, int length, int threshold) {
  const Failure fail{Lib::cadb, CadbFunction::SHARED_SECRET_generate};
  if (length < shortest_secret_bits / CHAR_BIT || length > longest_secret_bits / CHAR_BIT) {
    return fail(Reason::internal_error);
  }

  const int bits = length * CHAR_BIT;
  // One bit more than the secret puts any value of that length below the prime: 8 bytes give bits
  // = 64 and a 65-bit prime, which is above 2^64 - 1.
  const Owned<BIGNUM> prime = generate_prime(bits + 1);
  if (!prime) return get_secret_failure(Reason::internal_error);
  const Owned<BIGNUM> value =
      secret != nullptr ? number_from_be(bytes_at(secret, length)) : draw_secret(bits);
  if (!value || ::BN_is_zero(value.get())) return fail(Reason::internal_error);

  Owned<SHAMIR_SHARED_SECRET> state{
      SHAMIR_SHARED_SECRET_new(prime.get(), std::max(threshold, lowest_threshold))};
  if (!SHAMIR_SHARED_SECRET_init(state.get(), value.get())) return get_secret_failure(Reason::internal_error);
  // The number loses leading zero bytes, so the length is kept apart for the recovery.
  state->bits = bits;
  return state.release();
}

BUFFER* SHARED_SECRET_get_params(const SHAMIR_SHARED_SECRET* state) {
  const Failure fail{Lib::cadb, CadbFunction::SHARED_SECRET_get_params};
  const Owned<SHAMIR_SHARED_SECRET_PARAMS> params{SHAMIR_SHARED_SECRET_PARAMS_to_asn1(state, EVP_rus_hash())};
  const Der der = der_of(i2d_SHAMIR_SHARED_SECRET_PARAMS, params.get());
  if (der.empty()) return fail(Reason::internal_error);
  return make_buffer(der).release();
}

SHAMIR_SHARED_SECRET* SHARED_SECRET_read_params(const void* der, int length) {
  const Failure fail{Lib::cadb, CadbFunction::SHARED_SECRET_read_params};
  const auto* in = static_cast<const uint8_t*>(der);
  const Owned<SHAMIR_SHARED_SECRET_PARAMS> params{d2i_SHAMIR_SHARED_SECRET_PARAMS(nullptr, &in, length)};
  if (!params) return fail(Reason::internal_error);

  const auto threshold = int_from(params->threshold.get());
  const auto bits = int_from(params->bits.get());
  // The limits of SHARED_SECRET_init, in bits. A threshold below 2 is not tested here, as
  // SHAMIR_SHARED_SECRET_new fails for it.
  if (!threshold || !bits || *bits < shortest_secret_bits || *bits > longest_secret_bits ||
      !is_acceptable_modulus(params->prime.get())) {
    return fail(Reason::internal_error);
  }

  SHAMIR_SHARED_SECRET* state = SHAMIR_SHARED_SECRET_new(params->prime.get(), *threshold);
  if (state == nullptr) return fail(Reason::internal_error);
  state->bits = *bits;
  state->check_algorithm = params->check_algorithm;
  state->check_value = std::move(params->check_value);
  return state;
}

BUFFER* SHARED_SECRET_get_point(SHAMIR_SHARED_SECRET* state) {
  const Failure fail{Lib::cadb, CadbFunction::SHARED_SECRET_get_point};
  const Owned<BIGNUM> x = new_number();
  const Owned<BIGNUM> y = new_number();
  if (!SHAMIR_SHARED_SECRET_get_point(state, x.get(), y.get())) return fail(Reason::internal_error);

  const Owned<SHAMIR_SHARED_SECRET_POINT> point{SHAMIR_SHARED_SECRET_POINT_to_asn1(x.get(), y.get())};
  return make_buffer(der_of(i2d_SHAMIR_SHARED_SECRET_POINT, point.get())).release();
}

int SHARED_SECRET_read_point(SHAMIR_SHARED_SECRET* state, const void* der, int length) {
  const Failure fail{Lib::cadb, CadbFunction::SHARED_SECRET_add_point};
  const auto* in = static_cast<const uint8_t*>(der);
  const Owned<SHAMIR_SHARED_SECRET_POINT> point{d2i_SHAMIR_SHARED_SECRET_POINT(nullptr, &in, length)};
  // The DER carries no prime, so only the scheme can tell whether x and y are in range.
  if (!point || !SHAMIR_SHARED_SECRET_add_point(state, point->x.get(), point->y.get())) {
    return fail(Reason::internal_error);
  }
  return 1;
}

BUFFER* SHARED_SECRET_get_secret(SHAMIR_SHARED_SECRET* state) {
  Owned<BIGNUM> value = new_number();
  if (!SHAMIR_SHARED_SECRET_get_secret(state, value.get())) return get_secret_failure(Reason::internal_error);

  // Wrong points can give any value below the prime, even one a bit too long for the secret. A
  // null buffer skips the check and then fails like a mismatch.
  Owned<BUFFER> secret = shared_secret_bytes(value.get(), state->bits);
  const auto check = secret ? shared_secret_check(secret->bytes(), state->check_algorithm) : std::nullopt;
  if (!check || !equal_in_constant_time(*check, state->check_value)) {
    return get_secret_failure(Reason::internal_error);
  }

  // Stored only after the check, so wrong points never leave a secret in the state, and
  // SHARED_SECRET_get_params can build on it.
  state->secret = std::move(value);
  return secret.release();
}

}  // namespace tarnwell
