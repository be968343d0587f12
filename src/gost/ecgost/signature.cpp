/*
 * Signs and verifies digests, and converts signatures between numbers and bytes. Signing takes the
 * nonce prepared by `ECGOST_sign_setup` or draws one, unmasks d for the sum and yields r and s as
 * numbers, which `ECGOST_sign` then encodes in the form that `form_of` picks. Verifying goes the
 * other way: it decodes, checks the ranges, rebuilds the nonce's point from r, s and Q, and
 * compares its x with r. The prepared nonce waits in the key and is stored and taken under
 * `Lock::ecgost`.
 */
#include "gost/ecgost/signature.h"

#include <utility>

#include "frame/base/lock.h"
#include "gost/curve/arithmetic.h"
#include "gost/ecgost/failure.h"
#include "gost/ecgost/group.h"
#include "gost/selftest/elliptic.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// On a sound curve r and s are as good as never zero, but explicit parameters may make them always so.
constexpr int max_attempts = 32;

constexpr ClosingFailure fail_setup{EcgostFunction::ECGOST_sign_setup, LastError::signing};
constexpr Failure fail_reading{Lib::ecgost, EcgostFunction::d2i_ECGOST_SIG};

SignatureForm form_of(Nid type) {
  switch (type) {
    case Nid::undef: return SignatureForm::tls;
    case Nid::gost3410_2001_with_gost3411_94:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512:
    case Nid::gost3410_2012_256_with_digest:
    case Nid::gost3410_2012_512_with_digest: return SignatureForm::cryptopro;
    default: return SignatureForm::der;
  }
}

// A key from `ECGOST_new_null` has a curve object without p, q or P, so the null test alone would
// not be enough before a `Group` is built.
bool has_curve(const ECGOST* key) { return key != nullptr && key->curve()->has_values(); }

// An empty digest may come with a null pointer; a negative length is refused before it can be
// turned into a size.
bool is_digest(const uint8_t* digest, int length) { return length == 0 || (length > 0 && digest != nullptr); }

// Signing and verifying both get e here, so they cannot differ in how they read the digest.
Scalar e_of(const uint8_t* digest, int length, const ECURVE& curve) {
  return Group{curve}.reduced(number_to_sign(bytes_at(digest, length), curve.q()).get());
}

// The working form of a nonce, with k unmasked. It stays local to a call; what is stored in the
// key is a `Nonce`, whose k is masked.
struct ClearNonce {
  Scalar k;
  Scalar r;
};

/// Nothing when r is zero.
std::optional<ClearNonce> nonce_from(const Group& group, const Scalar& k) {
  const std::optional<AffinePoint> C = group.base_multiple(k);
  // Without an affine result there is no x to take r from, so this k is as useless as one that
  // gives r = 0.
  if (!C) return std::nullopt;
  Scalar r = group.reduced(C->x);
  if (is_zero(r)) return std::nullopt;
  return ClearNonce{k, std::move(r)};
}

// The caller has fixed k, so there is no second attempt: an r of zero is a failure here, where
// `random_nonce` would draw again.
std::optional<ClearNonce> given_nonce(const Group& group, ByteView k_bytes) {
  if (!ECGOST_check()) return fail_setup(Reason::internal_error);
  // A k of q or more is accepted and reduced. With q = 7, the byte 09 gives k = 2, while 07 gives
  // 0 and fails with `zero_k`.
  const Scalar k = group.reduced(k_bytes);
  if (is_zero(k)) return fail_setup(EcgostReason::zero_k);
  if (std::optional<ClearNonce> nonce = nonce_from(group, k)) return nonce;
  return fail_setup(Reason::internal_error);
}

std::optional<ClearNonce> random_nonce(const Group& group) {
  if (!ECGOST_check()) return fail_setup(Reason::internal_error);
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    const std::optional<Scalar> k = group.draw();
    // A failed draw ends the loop at once; the further attempts are for a k that gave no usable r.
    if (!k) break;
    if (std::optional<ClearNonce> nonce = nonce_from(group, *k)) return nonce;
  }
  return fail_setup(Reason::internal_error);
}

/// Under the lock, so that no two threads get the same one.
std::optional<Nonce> take_prepared_nonce(ECGOST& key) {
  const GlobalLock lock{Lock::ecgost};
  // The exchange reads and empties the member in one locked step. A second caller finds nothing
  // and draws its own k.
  return std::exchange(key.nonce, std::nullopt);
}

std::optional<ClearNonce> unmasked_nonce(const Group& group, const Nonce& nonce) {
  std::optional<Scalar> k = group.unmasked(&nonce.k);
  if (!k) return std::nullopt;
  // r was reduced when the nonce was prepared; this turns its stored bytes back into a `Scalar`.
  return ClearNonce{std::move(*k), group.reduced(nonce.r)};
}

Owned<BIGNUM> published(const Scalar& number) {
  // r and s are about to become public as the signature, so they may leave the secret domain.
  // Neither k nor d may pass through here.
  declassify(number);
  return number_from_be(number);
}

/// Why r or s is not in 1 .. q - 1; nothing when both are.
std::optional<EcgostReason> range_fault(const ECGOST_SIG& sig, const BIGNUM* q) {
  // Comparing with 1 catches negative numbers too. With q = 7, an r of 0 or -3 gives `zero_r`, 1
  // to 6 pass, and 7 gives `r_is_too_big`. If both numbers are out of range, the fault of r is the
  // one reported.
  if (::BN_cmp(sig.r.get(), ::BN_value_one()) < 0) return EcgostReason::zero_r;
  if (::BN_cmp(sig.r.get(), q) >= 0) return EcgostReason::r_is_too_big;
  if (::BN_cmp(sig.s.get(), ::BN_value_one()) < 0) return EcgostReason::zero_s;
  if (::BN_cmp(sig.s.get(), q) >= 0) return EcgostReason::s_is_too_big;
  return std::nullopt;
}

bool can_verify(const ECGOST* key) {
  return has_curve(key) && key->Q() != nullptr && Group{*key->curve()}.contains(*key->Q());
}

}  // namespace

int i2d_ECGOST_SIG(const ECGOST_SIG* sig, uint8_t** out) { return i2d_R3410_SIG(sig, out); }

int i2d_ECGOST_SIG_TLS(const ECGOST_SIG* sig, uint8_t** out, int n) { return i2d_GOSTS_SIG_TLS(sig, out, n); }

ECGOST_SIG* d2i_ECGOST_SIG(ECGOST_SIG** target, const uint8_t** in, long length) {
  return read_signature(SignatureForm::der, fail_reading, target, in, length);
}

ECGOST_SIG* d2i_ECGOST_SIG_TLS(ECGOST_SIG** target, const uint8_t** in, long length) {
  return read_signature(SignatureForm::tls, fail_reading, target, in, length);
}

int ECGOST_sign_setup(ECGOST* key, const uint8_t* k_bytes, int k_length, BN_CTX* /*ctx*/) {
  if (!has_curve(key) || k_length < 0) return fail_setup(Reason::internal_error);

  const Group group{*key->curve()};
  const bool given = k_bytes != nullptr && k_length > 0;
  const std::optional<ClearNonce> nonce =
      given ? given_nonce(group, bytes_at(k_bytes, k_length)) : random_nonce(group);
  // The helper has reported the reason already. A nonce prepared earlier is still in the key.
  if (!nonce) return 0;

  // The lock covers the store alone; the point multiplication is done before it, so other threads
  // do not wait for that.
  const GlobalLock lock{Lock::ecgost};
  key->nonce = Nonce{MaskedNumber{nonce->k}, nonce->r};
  return 1;
}

// RFC 7091, 6.1: s = (r * d + k * e) mod q.
ECGOST_SIG* ECGOST_do_sign(const uint8_t* digest, int length, ECGOST* key) {
  const ClosingFailure fail{EcgostFunction::ECGOST_do_sign, LastError::signing};
  if (!has_curve(key)) return fail(Reason::internal_error);
  // The nonce leaves the key before d and the digest are checked, so a call that fails on them has
  // used it up as well.
  std::optional<Nonce> prepared = take_prepared_nonce(*key);
  // A private copy, so another thread may wrap d while this one is still signing.
  const Owned<MaskedNumber> masked_d = key->usable_d();
  if (!masked_d || !is_digest(digest, length)) return fail(Reason::internal_error);

  const Group group{*key->curve()};
  const Scalar e = e_of(digest, length, *key->curve());
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    const std::optional<ClearNonce> nonce = prepared ? unmasked_nonce(group, *prepared) : random_nonce(group);
    // The prepared nonce serves the first attempt alone. With the same k, e and d a retry would
    // give s = 0 again; after the reset it draws a fresh k.
    prepared.reset();
    const std::optional<Scalar> d = nonce ? group.unmasked(masked_d.get()) : std::nullopt;
    if (!d) break;
    // With q = 7, r = 3, d = 2, k = 5 and e = 4 this is 6 + 20 = 26, so s = 5. With e = 3 it is 6
    // + 15 = 21, so s = 0 and another nonce is needed.
    const Scalar s = group.sum(group.product(nonce->r, *d), group.product(nonce->k, e));
    if (!is_zero(s)) return new ECGOST_SIG{published(nonce->r), published(s)};
  }
  return fail(Reason::internal_error);
}

// RFC 7091, 6.2: with v = 1/e, the x of (s * v) * P - (r * v) * Q must be r modulo q.
int ECGOST_do_verify(const uint8_t* digest, int length, const ECGOST_SIG* sig, const ECGOST* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_do_verify};
  if (!ECGOST_check_verify() || !is_digest(digest, length) || sig == nullptr || !sig->r || !sig->s ||
      !can_verify(key)) {
    return fail(Reason::internal_error, Lib::ecgost).returning(-1);
  }
  const ECURVE& curve = *key->curve();
  // A number out of range makes the signature invalid, which is an answer of 0 and not an error of
  // -1.
  if (const std::optional<EcgostReason> fault = range_fault(*sig, curve.q())) {
    return fail(*fault, Lib::ecgost);
  }
  // The exchange returns the old value: the first verification with this Q just sets the flag, and
  // later ones ask for the table. A signature refused above does not count.
  if (key->has_verified.exchange(true)) ECPOINT_FBW_init(key->Q());

  const Group group{curve};
  const Scalar r = group.reduced(sig->r.get());
  const Scalar s = group.reduced(sig->s.get());
  const std::optional<Scalar> v = group.inverse(e_of(digest, length, curve));
  // Since s = r * d + k * e, the sum is (s - r * d) / e = k times P, the signer's own point. With
  // q = 7, e = 4, v = 2, r = 3, s = 5 and d = 2: s * v = 3 and -(r * v) = 1, and 3 + 1 * 2 = 5,
  // which is k.
  const std::optional<AffinePoint> C =
      v ? group.combination(group.product(s, *v), group.negative(group.product(r, *v)), *key->Q())
        : std::nullopt;
  if (!C) return fail(Reason::internal_error, Lib::ecgost).returning(-1);
  if (group.reduced(C->x) != r) {
    return fail(EcgostReason::signature_failure, Lib::ecgost).with(LastError::signature_mismatch);
  }
  return 1;
}

int ECGOST_sign(Nid type, ECGOST* key, const uint8_t* digest, int length, uint8_t* sig, int* sig_length) {
  if (!has_curve(key) || sig == nullptr || sig_length == nullptr) return 0;
  *sig_length = 0;
  const Owned<ECGOST_SIG> value{ECGOST_do_sign(digest, length, key)};
  *sig_length = write_signature(form_of(type), value.get(), &sig, key->curve()->order_size());
  // Success is judged by the length written. `&sig` above is the address of the parameter, so the
  // caller's own pointer does not move.
  return *sig_length > 0;
}

int ECGOST_verify(Nid type, const ECGOST* key, const uint8_t* digest, int length, const uint8_t* sig,
                  int sig_length) {
  const SignatureForm form = form_of(type);
  const Owned<ECGOST_SIG> value{form == SignatureForm::cryptopro
                                    ? d2i_CP_R3410_SIG(nullptr, &sig, sig_length)
                                    : read_signature(form, fail_reading, nullptr, &sig, sig_length)};
  // Comparing with 1 folds the -1 of an error into 0; otherwise it would count as true.
  return value && ECGOST_do_verify(digest, length, value.get(), key) == 1;
}

// With a 32-byte q an INTEGER takes up to 35 bytes (tag, length, a leading zero and 32), so DER
// takes up to 72 where the raw forms take 64.
int ECGOST_size(const ECGOST* key) {
  return has_curve(key) ? signature_size(SignatureForm::der, key->curve()->order_size()) : 0;
}

int CP_ECGOST_size(const ECGOST* key) {
  return has_curve(key) ? signature_size(SignatureForm::cryptopro, key->curve()->order_size()) : 0;
}

}  // namespace tarnwell
